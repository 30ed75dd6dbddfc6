#include "nodes/spectral/lamp_spectra.h"

#include <cstring>

#include "nodes/spectral/lamp_spectra_table.h"

namespace qm::vessa_sdk::nodes {

namespace {

// Lengths first, so most presets are passed over without a byte compared; the preset names are
// compared in place rather than made into Strings on every lookup.
bool namesPreset(const String& name, const char* preset) {
    return name.len() == std::strlen(preset) && String::compareNoCase(name.buf(), preset) == 0;
}

}  // namespace

// The table is constant data, so lookups on any thread read it without a lock.
Spectrum lampSpdPreset(String name) {
    for (const LampSpectrumRow& row : kLampSpectra) {
        if (!namesPreset(name, row.name)) continue;
        Spectrum curve;
        curve.reserve(kLampSpectrumSamples);
        for (int i = 0; i < kLampSpectrumSamples; ++i)
            curve.push_back(
                math::Vec2d(kLampSpectrumFirstNm + kLampSpectrumStepNm * i, row.values[i]));
        return curve;
    }
    return Spectrum();
}

String lampSpdPresetQuantity(String) {
    return String("radiance");
}

}  // namespace qm::vessa_sdk::nodes
