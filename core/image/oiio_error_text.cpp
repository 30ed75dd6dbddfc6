#include "core/image/oiio_error_text.h"

namespace qm::vessa::vsi {

String oiioErrorText(const vessa_sdk::impl::ImageWriteFailure& failure) {
    if (!failure.hadOutput) return String("OIIO returned a null pointer.");
    // The library ends some of its messages with a line break, which the log adds itself.
    const String text = String(failure.error.c_str()).trim(true, true);
    return text.isEmpty() ? String("<unspecified>") : text;
}

}  // namespace qm::vessa::vsi
