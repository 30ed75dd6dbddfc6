#include "core/lights/hosek_model.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/lights/sky_model_data.h"

namespace qm::vessa {

namespace {

constexpr int kTurbidities = 10;
constexpr int kControlPoints = 6;
constexpr int kSegments = 45;
// Half the sun's angular diameter (0.5327457906377089 degrees) in radians.
constexpr double kSolarRadius = 0.004649084149979654;
// The start of elevation segment 1, (1/45)^3 of a right angle: segment k starts at k^3 times it.
constexpr double kSegmentUnit = 1.72378197727835e-5;

// The quintic Bernstein weights of the elevation parameter x in [0, 1].
void bernsteinWeights(double (&b)[kControlPoints], double x) {
    const double y = 1 - x;
    b[0] = y * y * y * y * y;
    b[1] = 5 * x * y * y * y * y;
    b[2] = 10 * x * x * y * y * y;
    b[3] = 10 * x * x * x * y * y;
    b[4] = 5 * x * x * x * x * y;
    b[5] = x * x * x * x * x;
}

// One value of a dataset of `stride` values per control point (9 parameters or 1 radiance),
// blended over albedo and turbidity: `data` starts at the value's first control point of
// albedo 0, turbidity 1.
double blend(const double* data, int stride, const double (&b)[kControlPoints], int turbidity,
             double fraction, double albedo) {
    const auto curve = [&](int albedoEnd, int turbidityIndex) {
        const double* points =
            data + (albedoEnd * kTurbidities + turbidityIndex) * kControlPoints * stride;
        double sum = 0;
        for (int k = 0; k < kControlPoints; ++k) sum += b[k] * points[k * stride];
        return sum;
    };
    double value = 0;
    for (int end = 0; end < 2; ++end) {
        const double weight = end == 0 ? 1 - albedo : albedo;
        double atEnd = curve(end, turbidity - 1);
        // Turbidity 10 is the last row: nothing beyond it to blend with.
        if (turbidity < kTurbidities)
            atEnd = (1 - fraction) * atEnd + fraction * curve(end, turbidity);
        value += weight * atEnd;
    }
    return value;
}

// The model's distribution F(theta, gamma) for one channel's nine parameters.
double distribution(const double (&c)[HosekState::kParameters], const SkyView& view) {
    const double cos2Gamma = view.cosGamma * view.cosGamma;
    const double base = 1 + c[8] * c[8] - 2 * c[8] * view.cosGamma;
    const double mie = (1 + cos2Gamma) / (base * std::sqrt(base));
    return (1 + c[0] * std::exp(c[1] / (view.cosTheta + 0.01))) *
           (c[2] + c[3] * std::exp(c[4] * view.gamma) + c[5] * cos2Gamma + c[6] * mie +
            c[7] * view.rootCosTheta);
}

}  // namespace

void HosekState::init(const SkyModelData& model, double sunElevation, double sunTurbidity,
                      double groundAlbedo, double sizeRatio) {
    solarRadius = sizeRatio * kSolarRadius;
    const double sine = std::sin(solarRadius);
    invSin2 = 1 / (sine * sine);
    // The tables end at turbidity 1 and 10, albedo 0 and 1 and the horizon and zenith; a value
    // beyond them (or NaN) would read past the data.
    turbidity = std::isnan(sunTurbidity) ? 3.0 : std::clamp(sunTurbidity, 1.0, 10.0);
    albedo = std::isnan(groundAlbedo) ? 0.2 : std::clamp(groundAlbedo, 0.0, 1.0);
    elevation =
        std::isnan(sunElevation) ? 0.0 : std::clamp(sunElevation, 0.0, std::numbers::pi / 2);

    double b[kControlPoints];
    bernsteinWeights(b, std::cbrt(elevation / (std::numbers::pi / 2)));
    const int whole = int(turbidity);
    const double fraction = turbidity - whole;
    for (int c = 0; c < kChannels; ++c) {
        for (int p = 0; p < kParameters; ++p)
            configs[c][p] = blend(model.config(c) + p, kParameters, b, whole, fraction, albedo);
        radiances[c] = blend(model.radiance(c), 1, b, whole, fraction, albedo);
        skyCorrection[c] = sunCorrection[c] = 1;
    }
}

SkyView::SkyView(double theta, double viewGamma)
    : cosTheta(std::cos(theta)),
      rootCosTheta(std::sqrt(cosTheta)),
      gamma(viewGamma),
      cosGamma(std::cos(viewGamma)) {}

double hosekSkyRadiance(const HosekState& state, double theta, double gamma, double wavelength) {
    return hosekSkyRadiance(state, SkyView(theta, gamma), wavelength);
}

double hosekSkyRadiance(const HosekState& state, const SkyView& view, double wavelength) {
    const double position = (wavelength - 320) * 0.025;
    // Below 320 nm (and for NaN) there is no channel to read.
    if (!(position >= 0) || position >= HosekState::kChannels) return 0;
    const int low = int(position);
    const double fraction = std::fmod(position, 1.0);
    const auto channel = [&](int c) {
        return distribution(state.configs[c], view) * state.radiances[c] * state.skyCorrection[c];
    };
    double value = channel(low);
    if (fraction >= 1e-6) {
        value *= 1 - fraction;
        if (low < HosekState::kChannels - 1) value += fraction * channel(low + 1);
    }
    return value > 0 ? value : 0.0;
}

void hosekSunRadiance8(const SkyModelData& model, const std::array<HosekState, 256>& states,
                       float (&out)[8], const float (&wavelengths)[8], const uint32 (&bins)[8],
                       double elevation, double gamma) {
    const double sinGamma = std::sin(gamma);
    const double disk = std::sqrt(std::max(0.0, 1 - sinGamma * sinGamma * states[0].invSin2));
    const float root = std::cbrt(float(elevation * (2 / std::numbers::pi)));
    // A sun below the horizon uses the first segment.
    const int segment = std::clamp(int(root * kSegments), 0, kSegments - 1);
    const double x = elevation - double(segment) * segment * segment * kSegmentUnit;
    const auto cubic = [&](int channel, int turbidityIndex) {
        const double* k = model.solar(channel) + 4 * (kSegments * turbidityIndex + segment);
        return ((k[0] * x + k[1]) * x + k[2]) * x + k[3];
    };
    for (int j = 0; j < 8; ++j) {
        const HosekState& state = states[bins[j] & 255];
        const double lambda = std::min(double(wavelengths[j]), 720.0);
        const int whole = int(state.turbidity);
        const int low = whole >= kTurbidities ? kTurbidities - 2 : whole - 1;
        const double tf = whole >= kTurbidities ? 1.0 : state.turbidity - whole;
        int c = int((lambda - 320) * 0.025);
        double cf = std::fmod(lambda, 40.0) * 0.025;
        if (!(lambda >= 320)) {
            out[j] = 0;
            continue;
        }
        if (c == HosekState::kChannels - 1) {
            c = HosekState::kChannels - 2;
            cf = 1;
        }
        const auto atTurbidity = [&](int u) {
            return (1 - cf) * cubic(c, u) * state.sunCorrection[c] +
                   cf * cubic(c + 1, u) * state.sunCorrection[c + 1];
        };
        const double direct = (1 - tf) * atTurbidity(low) + tf * atTurbidity(low + 1);
        const double* below = model.limbDarkening(c);
        const double* above = model.limbDarkening(c + 1);
        double darkening = 0, power = 1;
        for (int i = 0; i < 6; ++i, power *= disk)
            darkening += ((1 - cf) * below[i] + cf * above[i]) * power;
        out[j] = float(direct * darkening);
    }
}

}  // namespace qm::vessa
