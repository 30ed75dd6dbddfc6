#include "nodes/spectral/lamp_spectra.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string_view>

#include "nodes/spectral/lamp_spectra_table.h"

namespace qm::vessa_sdk::nodes {

namespace {

// Equal when of one length and equal byte by byte once 'A' to 'Z' are mapped to 'a' to 'z', as
// String::compareNoCase decides, but in place and from the end: the names share long prefixes
// and differ near their ends, so most are passed over after a byte or two.
bool sameIgnoringCase(std::string_view text, std::string_view preset) {
    if (text.size() != preset.size()) return false;
    for (size_t i = preset.size(); i-- > 0;)
        if (String::toLower(text[i]) != String::toLower(preset[i])) return false;
    return true;
}

// The hash of a name with 'A' to 'Z' folded to 'a' to 'z': equal for any two names that
// sameIgnoringCase finds equal.
uint64 foldedHash(std::string_view text) {
    uint64 h = text.size();
    for (const char c : text) h = h * 31 + uint8(String::toLower(c));
    return h;
}

// The presets by the folded hash of their names, in open addressing with linear probes: a lookup
// compares the bytes of the one or two presets in its slots, not the names of all of them. Far
// more slots than presets keep the probes short, and some slot always stays empty.
constexpr uint64 kPresetSlots = 256;
static_assert(kLampSpectrumCount < int(kPresetSlots) / 2);

struct PresetSlots {
    int8 preset[kPresetSlots];  // -1 where empty
};

// Made on the first lookup (the language makes that once whichever threads ask) and only read
// afterwards.
const PresetSlots& presetSlots() {
    static const PresetSlots slots = [] {
        PresetSlots made{};
        std::fill(std::begin(made.preset), std::end(made.preset), int8(-1));
        for (int preset = 0; preset < kLampSpectrumCount; ++preset) {
            uint64 at = foldedHash(kLampSpectrumNames[preset]) % kPresetSlots;
            while (made.preset[at] >= 0) at = (at + 1) % kPresetSlots;
            made.preset[at] = int8(preset);
        }
        return made;
    }();
    return slots;
}

// The preset of `name`, or -1.
int presetOf(const String& name) {
    const std::string_view text(name.buf(), name.len());
    const PresetSlots& slots = presetSlots();
    for (uint64 at = foldedHash(text) % kPresetSlots;; at = (at + 1) % kPresetSlots) {
        const int preset = slots.preset[at];
        if (preset < 0 || sameIgnoringCase(text, kLampSpectrumNames[preset])) return preset;
    }
}

}  // namespace

// The table is constant data, so lookups on any thread read it without a lock.
Spectrum lampSpdPreset(String name) {
    const int preset = presetOf(name);
    if (preset < 0) return Spectrum();
    const math::Vec2d* pairs = kLampSpectrumPairs[preset];
    return Spectrum(pairs, pairs + kLampSpectrumSamples);
}

bool copyLampSpdPreset(const String& name, Spectrum& curve) {
    const int preset = presetOf(name);
    if (preset < 0) {
        curve.clear();
        return false;
    }
    curve.resize(kLampSpectrumSamples);
    std::memcpy(static_cast<void*>(curve.data()), kLampSpectrumPairs[preset],
                sizeof kLampSpectrumPairs[preset]);
    return true;
}

// Made once and never destroyed: the spd node asks at every Prep.
String lampSpdPresetQuantity(String) {
    static const String& quantity = *new String("radiance");
    return quantity;
}

}  // namespace qm::vessa_sdk::nodes
