/*
 * Takes a colour from XYZ to CAM16-UCS in three steps: a matrix to cone responses, adaptation with
 * compression, then lightness plus a colourfulness split along the hue angle. ciecam02Forward runs
 * the whole path, and ciecam02Compress is its middle step, which the building of the default
 * conditions also uses. The defaults are built on first use and shared by every call that passes
 * null.
 */
#include "core/sampling/colour_appearance.h"

#include <algorithm>
#include <cmath>

namespace qm::vessa {

namespace {

// The CAM16 matrix from XYZ to cone responses.
constexpr float kM16[3][3] = {{0.401288f, 0.650173f, -0.051461f},
                              {-0.250268f, 1.204414f, 0.045854f},
                              {-0.002079f, 0.048952f, 0.953127f}};

math::Vec3f toCones(const math::Vec3f& xyz) {
    float out[3];
    for (int i = 0; i < 3; ++i)
        out[i] = kM16[i][0] * xyz.x + kM16[i][1] * xyz.y + kM16[i][2] * xyz.z;
    return {out[0], out[1], out[2]};
}

// The achromatic response of adapted, compressed cone responses.
float achromatic(const math::Vec3f& compressed, const ViewingConditions& c) {
    // The 0.305 cancels the 0.1 that compression adds to each cone: 2 * 0.1 + 0.1 + 0.05 * 0.1 =
    // 0.305, so black gives 0.
    return (2 * compressed.x + compressed.y + compressed.z * 0.05f - 0.305f) * c.nbb;
}

ViewingConditions makeDefaults() {
    // Fields 6 to 16 derive from 0 to 5 and are stored as derived; A_w needs the compression.
    ViewingConditions c{95.0470581f,  100.0f, 108.882874f, 20.0f,       50.0f,        1.0f,
                        0.890898705f, 0.69f,  1.0f,        1.02249861f, 0.985453725f, 0.929841459f,
                        0.629960537f, 0.2f,   1.92721367f, 1.00030398f, 1.00030398f,  0.0f};
    const math::Vec3f white = toCones({c.whiteX, c.whiteY, c.whiteZ});
    // The record is passed explicitly because null would re-enter defaultViewingConditions while
    // its static is still being initialised. Neither call reads achromaticWhite, which is still 0
    // here.
    c.achromaticWhite = achromatic(ciecam02Compress(white, &c), c);
    return c;
}

}  // namespace

const ViewingConditions& defaultViewingConditions() {
    static const ViewingConditions* const conditions = new ViewingConditions(makeDefaults());
    return *conditions;
}

math::Vec3f ciecam02Compress(const math::Vec3f& cones, const ViewingConditions* conditions) {
    const ViewingConditions& c = conditions ? *conditions : defaultViewingConditions();
    const float in[3] = {cones.x, cones.y, cones.z};
    const float gain[3] = {c.dR, c.dG, c.dB};
    float out[3];
    for (int i = 0; i < 3; ++i) {
        const float f = gain[i] * in[i];
        // The magnitude is raised and the sign restored below, since a negative base with a
        // fractional exponent gives NaN.
        const float g = std::pow(std::fabs(f) * c.fl * 0.01f, 0.42f);
        // 1 - 27.13 / (g + 27.13) is g / (g + 27.13), so the result approaches 400.1 or -399.9
        // however strong the input; an input of 0 gives 0.1.
        out[i] = (1 - 27.13f / (g + 27.13f)) * (f >= 0 ? 400.0f : -400.0f) + 0.1f;
    }
    return {out[0], out[1], out[2]};
}

math::Vec3f ciecam02Forward(const math::Vec3f& xyz, const ViewingConditions* conditions) {
    const ViewingConditions& c = conditions ? *conditions : defaultViewingConditions();
    // The conditions put white at Y = 100, so an input with Y in 0..1 is scaled to match.
    const math::Vec3f adapted =
        ciecam02Compress(toCones({xyz.x * 100, xyz.y * 100, xyz.z * 100}), &c);
    const float r = adapted.x, g = adapted.y, b = adapted.z;
    const float a = r - 12 * g / 11 + b / 11;
    const float bb = (r + g - 2 * b) / 9;
    const float hue = std::atan2(bb, a);
    const float eccentricity = 0.25f * (std::cos(hue + 2) + 3.8f);
    // A negative achromatic response is cut to 0, which keeps NaN out of the power. The reference
    // white has a ratio of 1 and so a lightness of 100.
    const float lightness =
        100 *
        std::pow(std::max(achromatic(adapted, c), 0.0f) / c.achromaticWhite, c.surroundC * c.z);
    const float t = (50000.0f / 13 * c.nc * c.ncb * eccentricity * std::hypot(a, bb)) /
                    (r + g + 21.0f / 20 * b);
    const float chroma = std::pow(t, 0.9f) * std::sqrt(lightness / 100) *
                         std::pow(1.64f - std::pow(0.29f, c.n), 0.73f);
    const float colourfulness = chroma * c.flQuarter;
    const float m = std::log1p(0.0228f * colourfulness) / 0.0228f;
    return {1.7f * lightness / (1 + 0.007f * lightness), m * std::cos(hue), m * std::sin(hue)};
}

}  // namespace qm::vessa
