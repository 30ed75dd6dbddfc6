#include "nodes/spectral/lamp_spectra.h"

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

}  // namespace

// The table is constant data, so lookups on any thread read it without a lock.
Spectrum lampSpdPreset(String name) {
    const std::string_view text(name.buf(), name.len());
    for (int preset = 0; preset < kLampSpectrumCount; ++preset) {
        if (!sameIgnoringCase(text, kLampSpectrumNames[preset])) continue;
        const math::Vec2d* pairs = kLampSpectrumPairs[preset];
        return Spectrum(pairs, pairs + kLampSpectrumSamples);
    }
    return Spectrum();
}

// Made once and never destroyed: the spd node asks at every Prep.
String lampSpdPresetQuantity(String) {
    static const String& quantity = *new String("radiance");
    return quantity;
}

}  // namespace qm::vessa_sdk::nodes
