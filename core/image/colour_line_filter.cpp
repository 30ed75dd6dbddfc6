#include "core/image/colour_line_filter.h"

#include <cmath>

namespace qm::vessa {
namespace {

using float3 = math::Vec3f;

// The squared distance (in 8-bit units squared, over 255^2) under which a neighbour counts as on
// the colour line, and the falloff of the line and gradient weights.
constexpr float kLineDistance = 7.65f;
constexpr float kFalloff = 2.55f;

float channel(const float3& p, int c) {
    return c == 0 ? p.x : c == 1 ? p.y : p.z;
}

// The 3 x 3 neighbourhood of (x, y), row-major, the centre at 4.
struct Neighbourhood {
    float3 p[9];

    Neighbourhood(const ImageFloat3& image, uint32 x, uint32 y) {
        for (uint32 j = 0; j < 3; ++j)
            for (uint32 i = 0; i < 3; ++i) p[3 * j + i] = image.at(x + i - 1, y + j - 1);
    }
};

// The neighbourhood's gradient energy: per channel the row-weighted (1, 2, 1) vertical and the
// column-weighted horizontal differences, each term squared, summed over 16.
float gradientEnergy(const Neighbourhood& n) {
    float energy = 0.0f;
    for (int c = 0; c < 3; ++c) {
        const auto v = [&](int i) { return channel(n.p[i], c); };
        const float top = v(0) + 2 * v(1) + v(2), middle = v(3) + 2 * v(4) + v(5),
                    bottom = v(6) + 2 * v(7) + v(8);
        const float left = v(0) + 2 * v(3) + v(6), centre = v(1) + 2 * v(4) + v(7),
                    right = v(2) + 2 * v(5) + v(8);
        const float vertical = std::abs(middle - bottom) + std::abs(top - middle);
        const float horizontal = std::abs(centre - right) + std::abs(left - centre);
        energy += vertical * vertical + horizontal * horizontal;
    }
    return energy / 16.0f;
}

// The principal axis of the neighbourhood's colours about their mean: three power iterations
// from the mean's direction, each nudged off zero so that a flat neighbourhood stays defined.
float3 colourAxis(const Neighbourhood& u) {
    const float3 nudge(1e-4f, 1e-4f, 1e-4f);
    float3 sum(0.0f, 0.0f, 0.0f);
    for (const float3& p : u.p) sum = sum + p;
    const float3 mean = sum * (1.0f / 9.0f);
    const double length =
        std::sqrt((double(sum.x) * sum.x + double(sum.y) * sum.y + double(sum.z) * sum.z) / 81.0);
    float3 axis = length <= 1e-16 ? float3(1.0f / 3, 1.0f / 3, 1.0f / 3) : mean * float(1 / length);
    axis = axis + nudge;
    for (int iteration = 0; iteration < 3; ++iteration) {
        float3 next(0.0f, 0.0f, 0.0f);
        for (const float3& p : u.p) {
            const float3 d = p - mean;
            next = next + d * float3::dot(d, axis);
        }
        axis = float3::normalized(next + nudge);
    }
    return axis;
}

float3 filtered(const Neighbourhood& u, const Neighbourhood& c) {
    const float3 axis = colourAxis(u);
    const float3& centre = u.p[4];
    // The darkest and brightest neighbours along the axis among those near the line through the
    // centre; the centre itself (at t = 1 and -1) when there is none.
    int darkest = 4, brightest = 4;
    float tDarkest = 1.0f, tBrightest = -1.0f;
    for (int i = 0; i < 9; ++i) {
        if (i == 4) continue;
        const float3 offset = u.p[i] - centre;
        const float t = float3::dot(offset, axis);
        const float3 across = offset - axis * t;
        if (!(float3::dot(across, across) < kLineDistance)) continue;
        if (t < tDarkest) tDarkest = t, darkest = i;
        if (t > tBrightest) tBrightest = t, brightest = i;
    }
    float onLine = 0.0f, tau = 0.0f;
    if (tDarkest <= 0.0f && tBrightest >= 0.0f && std::abs(tDarkest - tBrightest) > 1e-4f) {
        const float3 span = u.p[brightest] - u.p[darkest];
        tau = float3::dot(centre - u.p[darkest], span) / float3::dot(span, span);
        const float3 delta = centre - (u.p[darkest] + span * tau);
        onLine = std::exp(-float3::dot(delta, delta) / kFalloff);
    }
    const float product = gradientEnergy(c) * gradientEnergy(u);
    const float weight = (1.0f - std::exp(-(product * product) / kFalloff)) * onLine;
    const float3 result =
        (c.p[darkest] * (1.0f - tau) + c.p[brightest] * tau) * weight + c.p[4] * (1.0f - weight);
    // Sub-pixels far past 1 can overflow the energies; such a sub-pixel keeps its clamped value.
    return std::isfinite(result.x) && std::isfinite(result.y) && std::isfinite(result.z) ? result
                                                                                         : c.p[4];
}

}  // namespace

void colourLineFilterRows(const ImageFloat3& unclamped, const ImageFloat3& clamped,
                          ImageFloat3& out, math::Vec2u begin, math::Vec2u size, uint32 firstRow,
                          uint32 endRow) {
    for (uint32 row = firstRow; row < endRow; ++row) {
        const uint32 y = begin.y + row;
        const bool borderRow = row == 0 || row + 1 >= size.y;
        for (uint32 column = 0; column < size.x; ++column) {
            const uint32 x = begin.x + column;
            if (borderRow || column == 0 || column + 1 >= size.x) {
                out.at(x, y) = clamped.at(x, y);
                continue;
            }
            out.at(x, y) = filtered(Neighbourhood(unclamped, x, y), Neighbourhood(clamped, x, y));
        }
    }
}

}  // namespace qm::vessa
