#include "core/image/tonemapping.h"

#include <cmath>

#include "core/image/colour_matrices.h"
#include "core/image/lane_tonemapping.h"
#include "core/sampling/colour_spaces.h"

namespace qm::vessa {
namespace {

// Whether A x^2 + B x + c is zero for some x >= 0.
bool hasNonNegativeRoot(double a, double b, double c) {
    if (a == 0) {
        if (b == 0) return c == 0;
        return -c / b >= 0;
    }
    const double discriminant = b * b - 4 * a * c;
    if (discriminant < 0) return false;
    const double root = std::sqrt(discriminant);
    return (-b + root) / (2 * a) >= 0 || (-b - root) / (2 * a) >= 0;
}

// The fit's input matrix after the XYZ-to-RGB conversion, and the RGB-to-XYZ conversion after
// its output matrix: one product each of the published constants.
constexpr ColourMatrix kAcesInput =
    mul3x3(ColourMatrix(0.59719f, 0.35458f, 0.04823f, 0.076f, 0.90834f, 0.01566f, 0.0284f, 0.13383f,
                        0.83777f),
           kXyzToRgb);
constexpr ColourMatrix kAcesOutput =
    mul3x3(kRgbToXyz, ColourMatrix(1.60475f, -0.53108f, -0.07367f, -0.10208f, 1.10813f, -0.00605f,
                                   -0.00327f, -0.07276f, 1.07602f));

// Its denominator has no real root: the discriminant is negative.
template <class T>
T acesCurve(T v) {
    return (v * (v + splat<T>(0.0245786f)) - splat<T>(0.000090537f)) /
           (v * (v * 0.983729f + splat<T>(0.432951f)) + splat<T>(0.238081f));
}

// Hable's curve with the coefficients (a, b, c, d, e, f).
template <class T>
T hableCurve(T x, float a, float b, float c, float d, float e, float f) {
    return (x * (x * a + splat<T>(c * b)) + splat<T>(d * e)) /
               (x * (x * a + splat<T>(b)) + splat<T>(d * f)) -
           splat<T>(e / f);
}

}  // namespace

template <class T>
Colour3<T> Reinhard::map(const Colour3<T>& xyz) const {
    const T luminance = xyz.y * exposureBias;
    // A negative luminance is not compressed: at -1 the ratio would divide by zero.
    const T l = maxOf(luminance, splat<T>(0));
    const T s = (l * burn + splat<T>(1)) / (l + splat<T>(1));
    return {xyz.x * exposureBias * s, luminance * s, xyz.z * exposureBias * s};
}

template <class T>
Colour3<T> FalseColor::map(const Colour3<T>& xyz) const {
    // A negative luminance shows as black; its power would not be a number.
    const T a = powOf(maxOf(xyz.y * exposureBias, splat<T>(0)), gamma);
    // The band below 1 is read only there; beyond it a would make (1 - b) 240 + b 60 infinite
    // minus infinite.
    const T b = (minOf(a, splat<T>(1)) - splat<T>(0.1f)) * 1.1111111f;
    const T hue = select(a < splat<T>(1), (splat<T>(1) - b) * 240.0f + b * 60.0f,
                         (splat<T>(2) - minOf(a, splat<T>(2))) * 60.0f);
    const Colour3<T> band = saturatedHue(hue);
    // Below 0.1: hsvToRgb(240, 1, 1), pure blue, dimmed.
    const auto dark = a < splat<T>(0.1f);
    const Colour3<T> rgb{select(dark, splat<T>(0), band.x), select(dark, splat<T>(0), band.y),
                         select(dark, maxOf(a * 10.0f, splat<T>(0)), band.z)};
    return mul3x3(kRgbToXyz, rgb);
}

void FalseColor::set(float bias, float power) {
    exposureBias = bias;
    gamma = power;
}

template <class T>
Colour3<T> Aces2::map(const Colour3<T>& xyz) const {
    const Colour3<T> v = mul3x3(kAcesInput, xyz * exposureBias);
    return mul3x3(kAcesOutput, Colour3<T>{acesCurve(v.x), acesCurve(v.y), acesCurve(v.z)});
}

template <class T>
T FilmicHable::curve(T x) const {
    return hableCurve(x, A, B, C, D, E, F);
}

template <class T>
Colour3<T> FilmicHable::map(const Colour3<T>& xyz) const {
    const Colour3<T> c = mul3x3(kXyzToRgb, xyz);
    const Colour3<T> mapped{curve(maxOf(c.x * exposureBias, splat<T>(0))),
                            curve(maxOf(c.y * exposureBias, splat<T>(0))),
                            curve(maxOf(c.z * exposureBias, splat<T>(0)))};
    return mul3x3(kRgbToXyz, mapped) * whiteScale;
}

bool FilmicHable::set(float a, float b, float c, float d, float e, float f, float w, float bias) {
    // The denominator must not vanish for any channel the curve receives, all of them >= 0.
    if (f == 0 || hasNonNegativeRoot(a, b, double(d) * f)) return false;
    const float white = hableCurve(w, a, b, c, d, e, f);
    const float scale = 1 / white;
    if (white == 0 || !std::isfinite(scale)) return false;
    A = a;
    B = b;
    C = c;
    D = d;
    E = e;
    F = f;
    exposureBias = bias;
    whiteScale = scale;
    return true;
}

template float FilmicHable::curve(float) const;
template class LaneTonemapping<Reinhard>;
template class LaneTonemapping<FalseColor>;
template class LaneTonemapping<Aces2>;
template class LaneTonemapping<FilmicHable>;

}  // namespace qm::vessa
