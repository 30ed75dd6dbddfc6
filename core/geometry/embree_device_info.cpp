/*
 * Gives kernel error codes a readable text and fills the record of what a device supports. The
 * query uses those texts for its own errors, and it reads a refused property's error before asking
 * for the next one.
 */
#include "core/geometry/embree_device_info.h"

namespace qm::vessa {

String embreeErrorText(uint32 code) {
    static constexpr const char* kTexts[] = {
        "",
        "An unknown error has occurred.",
        "An invalid argument was specified.",
        "The operation is not allowed for the specified object.",
        "There is not enough memory left to complete the operation.",
        "The CPU is not supported as it does not support the lowest ISA Embree is compiled for.",
        ("The operation got canceled by a memory monitor callback or progress monitor callback "
         "function."),
    };
    // Codes 0 to 6 index the table; 7 is the first past its end and gets the formatted text.
    if (code < sizeof(kTexts) / sizeof(kTexts[0])) return String(kTexts[code]);
    return String::format("Invalid Embree RTCError code: %u", code);
}

void EmbreeDeviceInfo::query(RTCDevice device) {
    ok = device != nullptr;
    error = ok ? String() : embreeErrorText(rtcGetDeviceError(nullptr));
    for (int i = 0; i < kCount; ++i) {
        Entry& entry = entries[i];
        // Testing ok first keeps a null device from being asked.
        entry.supported = ok && rtcGetDeviceProperty(device, kProperties[i]) != 0;
        // Reading the error also clears it for the next property.
        entry.error =
            ok && !entry.supported ? embreeErrorText(rtcGetDeviceError(device)) : String();
    }
}

}  // namespace qm::vessa
