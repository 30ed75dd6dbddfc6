#pragma once

// The built-in lamp spectra as the generator writes them (tools/tables/lamp_spectra.py).
namespace qm::vessa_sdk::nodes {

constexpr int kLampSpectrumCount = 70;
constexpr int kLampSpectrumSamples = 101;
constexpr double kLampSpectrumFirstNm = 380.0;
constexpr double kLampSpectrumStepNm = 4.0;

// One preset: its name and its values at 380 + 4 i nm.
struct LampSpectrumRow {
    const char* name;
    double values[kLampSpectrumSamples];
};

// In ascending byte order of the names, which are distinct ignoring case.
extern const LampSpectrumRow kLampSpectra[kLampSpectrumCount];

}  // namespace qm::vessa_sdk::nodes
