/*
 * Computes a display colour from a temperature and a colour matrix from four adjustments, each
 * written to the caller's object and returned by reference. The temperature fit works in steps of
 * 0 to 255, passes its logarithmic terms through clampToByte and scales to 0 to 1 at the end.
 */
#include "nodes/framework/colour_adjust.h"

#include <cmath>
#include <numbers>

namespace qm::vessa_sdk::nodes {

math::Rgba& temperatureToRgba(math::Rgba& out, uint16 kelvin) {
    const double t = kelvin / 100.0;
    double red = 255.0, green = 255.0, blue = 255.0;
    // Exactly 6500 takes neither branch and keeps all three channels at 255. At 200 K and below
    // the green logarithm has no finite value, which clampToByte turns into 0.
    if (kelvin < 6500) {
        green = clampToByte(104.492162 * std::log(t - 2.0) - 0.445969505 * (t - 2.0) - 155.254856);
        blue = kelvin <= 2000 ? 0.0
                              : clampToByte(115.679944 * std::log(t - 10.0) +
                                            0.827409606 * (t - 10.0) - 254.769352);
    } else if (kelvin > 6500) {
        red = clampToByte(351.976906 + 0.114206454 * (t - 55.0) - 40.2536631 * std::log(t - 55.0));
        green =
            clampToByte(325.449413 + 0.0794345654 * (t - 50.0) - 28.0852964 * std::log(t - 50.0));
    }
    out = math::Rgba(red / 255.0, green / 255.0, blue / 255.0, 1.0);
    return out;
}

uint8 clampToByte(double x) {
    if (x >= 254.4) return 255;
    // The negated comparison also catches NaN, which must not reach the conversion to uint8.
    if (!(x > 0.0)) return 0;
    return uint8(std::ceil(x + 0.5));
}

math::Mat4& rgbXformMatrix(math::Mat4& out, double hue, double saturation, double contrast,
                           double brightness, bool imageWeights) {
    const double theta = std::numbers::pi * hue;
    const double c = std::cos(theta), s = std::sin(theta);
    // d + p + n is 1 for any hue, so greys keep their value; hue 1 gives -1/3, 2/3 and 2/3.
    const double d = c + (1.0 - c) / 3.0;
    const double p = (1.0 - c) / 3.0 + s / std::numbers::sqrt3;
    const double n = (1.0 - c) / 3.0 - s / std::numbers::sqrt3;
    const double sat = saturation + 1.0;
    const double v = contrast * contrast * contrast + 1.0;
    // The first term keeps 0.5 fixed under contrast alone: contrast 0.5 gives v = 1.125 and
    // -0.0625, and 0.5 * 1.125 - 0.0625 = 0.5.
    const double e = (1.0 - v) / 2.0 + brightness * brightness * brightness;
    const math::Vec3d weights =
        imageWeights ? math::Vec3d(0.3086, 0.6094, 0.082) : math::Vec3d(0.2125, 0.7154, 0.0721);
    const double wr = (1.0 - sat) * weights.x, wg = (1.0 - sat) * weights.y,
                 wb = (1.0 - sat) * weights.z;
    out = math::Mat4(v * (wr + sat * d), v * (wr + sat * p), v * (wr + sat * n), 0.0,  //
                     v * (wg + sat * n), v * (wg + sat * d), v * (wg + sat * p), 0.0,  //
                     v * (wb + sat * p), v * (wb + sat * n), v * (wb + sat * d), 0.0,  //
                     e, e, e, 1.0);
    return out;
}

}  // namespace qm::vessa_sdk::nodes
