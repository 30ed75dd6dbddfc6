/*
 * Turns a light's unit text into a code, and the code into the factor that makes radiance of its
 * energy. The factor depends on the luminous and radiometric values the caller passes in, for
 * which referenceWhite() supplies the measured pair. That pair is computed on the first call and
 * shared from then on. Codes outside the known units keep the energy as it is.
 */
#include "core/lights/light_units.h"

#include <algorithm>
#include <iterator>

#include "core/sampling/spectral_bases.h"
#include "core/sampling/spectrum.h"
#include "core/world/emitter.h"
#include "corelib/log.h"

namespace qm::vessa {

namespace {

// 1 / (2 pi) with pi rounded to single precision, as every stored scale was made with.
constexpr double kInverseTwoPiSingle = 0.15915493866300567;

// The position in this list is the unit code, so the order must match Emitter's constants; moving
// a name would change the meaning of stored codes.
constexpr const char* kUnitNames[] = {"lumen",    "lux",       "candela",  "luminance", "watts",
                                      "exitance", "intensity", "radiance", "source"};

}  // namespace

uint8 lightUnitCode(const String& text) {
    // "LUX" stops at index 1, while an empty or unknown text runs through all the names and falls
    // back to luminance.
    for (uint8 code = 0; code < std::size(kUnitNames); ++code)
        if (text.compareNoCase(kUnitNames[code]) == 0) return code;
    return Emitter::kLuminance;
}

bool isEnergyOverArea(uint8 unit) {
    return unit == Emitter::kLumen || unit == Emitter::kCandela || unit == Emitter::kWatts ||
           unit == Emitter::kIntensity;
}

float lightUnitScale(uint8 unit, double luminous, double radiometric) {
    switch (unit) {
        case Emitter::kLumen:
        case Emitter::kLux:
        case Emitter::kSource:
            // With a luminous value of 2 the factor is 0.15915 / 2 = 0.0796.
            return float(kInverseTwoPiSingle / luminous);
        case Emitter::kCandela:
        case Emitter::kLuminance:
            return float(1 / luminous);
        case Emitter::kWatts:
            return radiometric >= 1e-9 ? float(kInverseTwoPiSingle / radiometric) : 1.0f;
        case Emitter::kExitance:
            return radiometric > 1e-9 ? float(kInverseTwoPiSingle / radiometric) : 1.0f;
        case Emitter::kIntensity:
        case Emitter::kRadiance:
            return radiometric > 1e-9 ? float(1 / radiometric) : 1.0f;
        default:
            return 1.0f;
    }
}

void warnDarkLight(const vessa_sdk::Node& node, const char* what) {
    logWarning("Emitter '%s' has a %s that is not a finite number: it gives no light.",
               node.name().buf(), what);
}

const ReferenceWhite& referenceWhite() {
    // A function-local static is initialised once even when several threads arrive together, and
    // is only read afterwards.
    static const ReferenceWhite white = [] {
        ReferenceWhite measured;
        RegularSpectrum spectrum;
        // If the spectrum can't be set up, both values stay 0.
        if (!spectrum.init(kSpectralBins, kSpectralFirstNm, kSpectralLastNm)) return measured;
        // White as every emitter emits it (emissionFromRgb), unclipped: the clipped white of
        // Spectrum64::fromRgb lies 7 % below it, and each unit would give that much more light.
        for (uint32 k = 0; k < kSpectralBins; ++k)
            spectrum.values[k] =
                std::max(0.0f, 1.0f * emissionBasis[0][k] + 1.0f * emissionBasis[1][k] +
                                   1.0f * emissionBasis[2][k]);
        measured.radiometric = spectrum.integral();
        measured.luminous = double(spectrum.luminance());
        return measured;
    }();
    return white;
}

}  // namespace qm::vessa
