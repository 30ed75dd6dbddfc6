// The "temperature" node: the spectrum of a black body at the node's temperature, fixed at Prep,
// and an approximate colour of it, which follows the temperature at every evaluation.
#include <algorithm>
#include <cmath>
#include <new>

#include "nodes/framework/colour_adjust.h"
#include "nodes/framework/record_entry_points.h"
#include "nodes/framework/spectral_records.h"
#include "nodes/spectral/spectral_output.h"

namespace qm::vessa_sdk::nodes {

namespace {

// Planck's law per metre of wavelength: the first radiation constant h c^2 (half the customary
// 2 h c^2) and the second, h c / k_B in metre-kelvins, from CODATA's exact h, c and k_B.
constexpr double kFirstRadiation = 5.955214861985942e-17;
constexpr double kSecondRadiation = 0.014387768775039337;

// The spectrum's range of temperatures and its wavelengths, 1 nm apart.
constexpr double kColdest = 1.0;
constexpr double kHottest = 20000.0;
constexpr int kFirstNm = 380;
constexpr int kLastNm = 780;

double spectrumTemperature(double kelvin) {
    if (!(kelvin >= kColdest)) return kColdest;  // a NaN too
    return std::min(kelvin, kHottest);
}

// C1 / (l^5 (exp(C2 / (l T)) - 1)) at `nm`, with l^5 taken as nm^2 l^3 1e-18. A temperature so
// low that the exponential overflows gives 0.
double blackBodyRadiance(int nm, double kelvin) {
    const double metres = nm * 1e-9;
    const double e = std::exp(kSecondRadiation / (metres * kelvin)) - 1.0;
    const double squared = double(nm) * double(nm);
    return kFirstRadiation / (e * squared * ((metres * metres) * (metres * 1e-18)));
}

// The colour fit takes whole kelvins in 16 bits. A temperature outside them takes the nearer end
// rather than wrapping round, so 70000 K does not look like 4464 K nor -5 K like 65531 K.
uint16 colourKelvins(double kelvin) {
    if (!(kelvin > 0.0)) return 0;  // a NaN too
    if (kelvin >= 65535.0) return 65535;
    return uint16(kelvin);
}

}  // namespace

// A connected temperature is read once, without a context, for the spectrum.
bool prepareState(TemperatureInfo& record, const interfaces::INode& node) {
    const double kelvin = spectrumTemperature(record.value.current(nullptr));
    record.spectrum.clear();
    try {
        Spectrum curve;
        curve.reserve(kLastNm - kFirstNm + 1);
        for (int nm = kFirstNm; nm <= kLastNm; ++nm)
            curve.push_back(math::Vec2d(nm, blackBodyRadiance(nm, kelvin)));
        record.spectrum = std::move(curve);
        return true;
    } catch (const std::bad_alloc&) {
        return outOfMemory("nodePrep", &node);
    }
}

// Per shading sample: no allocation, lock or log. The colour is the fit's at the temperature the
// context gives, which the spectrum's clamp does not hold back.
bool evaluate(const TemperatureInfo& record, EvalCtx& ctx, const OutputInfo* output, void* out) {
    return answerCurveOrColour(record, record.outSpectrum, record.spectrum, output, out, [&] {
        math::Rgba colour;
        temperatureToRgba(colour, colourKelvins(record.value.current(&ctx)));
        return colour;
    });
}

}  // namespace qm::vessa_sdk::nodes

VESSA_NODE_ENTRY_POINTS(temperature, qm::vessa_sdk::nodes::TemperatureInfo)
