/*
 * Derives the RGB and XYZ matrices of a colour space from chromaticities, scales a cone matrix to
 * a white and inverts 3x3 matrices. makeRgbColorSpace computes RGB to XYZ directly and gets the
 * other direction from inverse3x3, whose failure and text it passes on. The functions share no
 * state and write their results only once their checks have passed.
 */
#include "core/image/colour_matrices.h"

#include <cmath>

namespace qm::vessa {
namespace {

// Twice the signed area of the primaries' triangle times the white's y: below this the
// matrices would be near-infinite.
constexpr double kMinTriangle = 1e-4;

}  // namespace

bool makeRgbColorSpace(RgbColorSpace& space, float2 red, float2 green, float2 blue, float2 white,
                       String& error) {
    const double xr = red.x, yr = red.y, xg = green.x, yg = green.y, xb = blue.x, yb = blue.y;
    const double xw = white.x, yw = white.y;
    const double d = ((yb - yr) * xg + (yg - yb) * xr + (yr - yg) * xb) * yw;
    // Negated so that a NaN chromaticity, for which every comparison is false, is refused too.
    if (!(std::fabs(d) >= kMinTriangle)) {
        error = "Color space is close to degenerate.";
        return false;
    }
    // Each scale is the white's barycentric weight for that primary, divided by yw so that the
    // white gets Y = 1. For Rec.709 with D65, sr is about 0.644, and yr * sr = 0.33 * 0.644 gives
    // the 0.2126 of the Y row.
    const double sr = ((yb - yw) * xg + (yg - yb) * xw + (yw - yg) * xb) / d;
    const double sg = ((yr - yw) * xb + (yb - yr) * xw + (yw - yb) * xr) / d;
    const double sb = ((yg - yw) * xr + (yr - yg) * xw + (yw - yr) * xg) / d;
    ColourMatrix toXyz(xr * sr, xg * sg, xb * sb, yr * sr, yg * sg, yb * sb, (1 - xr - yr) * sr,
                       (1 - xg - yg) * sg, (1 - xb - yb) * sb);
    ColourMatrix toRgb;
    if (!inverse3x3(toRgb, toXyz, error)) return false;
    space.red = red;
    space.green = green;
    space.blue = blue;
    space.white = white;
    space.rgbToXyz = toXyz;
    space.xyzToRgb = toRgb;
    return true;
}

bool adaptToWhite(ColourMatrix& adapted, const ColourMatrix& cone, float2 white, String& error) {
    if (white.y == 0) {
        error = "Chroma cannot be converted.";
        return false;
    }
    const float3 whiteXyz(white.x / white.y, 1, (1 - white.x - white.y) / white.y);
    const float3 response = mul3x3(cone, whiteXyz);
    const float rows[3] = {response.x, response.y, response.z};
    // The responses are already computed and each element is read before it is written, so
    // `adapted` may be `cone` itself.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) adapted.m[3 * i + j] = cone.m[3 * i + j] / rows[i];
    return true;
}

bool inverse3x3(ColourMatrix& inverse, const ColourMatrix& matrix, String& error) {
    const double a = matrix.m[0], b = matrix.m[1], c = matrix.m[2];
    const double d = matrix.m[3], e = matrix.m[4], f = matrix.m[5];
    const double g = matrix.m[6], h = matrix.m[7], i = matrix.m[8];
    // Cofactors of the first row, used twice: for the determinant and, transposed, as the
    // inverse's first column. Rows (1, 2, 3), (2, 4, 6), (0, 1, 0) give -6, 0 and 2, so the
    // determinant is -6 + 0 + 6 = 0.
    const double c00 = e * i - f * h, c01 = f * g - d * i, c02 = d * h - e * g;
    const double determinant = a * c00 + b * c01 + c * c02;
    // A determinant that is not a number would give a matrix of NaNs.
    if (determinant == 0 || !std::isfinite(determinant)) {
        error = "Matrix determinant is zero.";
        return false;
    }
    const double s = 1 / determinant;
    inverse = ColourMatrix(c00 * s, (c * h - b * i) * s, (b * f - c * e) * s, c01 * s,
                           (a * i - c * g) * s, (c * d - a * f) * s, c02 * s, (b * g - a * h) * s,
                           (a * e - b * d) * s);
    return true;
}

}  // namespace qm::vessa
