// Texture coordinates of the box: the flat part of each face fills the middle of the unit square
// and the rounding takes the margin around it.
#include <cmath>

#include "core/shapes/bevel_box.h"

namespace qm::vessa {

namespace {

// Maps 0..1 onto the flat middle of the unit square. With f = 0.8, x = 0 gives 0.1 and x = 1 gives
// 0.9, leaving a margin of 0.1 at each end for the rounding.
float spread(float f, float x) {
    return (1 - f) / 2 + f * x;
}

float2 xEdgeUv(int region, const float2& uv, const float f[3]) {
    static const float offsets[4] = {-1, 2, 0, 1};
    // The offset shifts the angle so that w crosses the edge from 0 to 1: region 15 with uv.y =
    // 0.3 gives 2 - 1.2 = 0.8.
    const float w = offsets[region - 14] - 4 * uv.y, s = spread(f[0], uv.x);
    const bool outer = region == 14 || region == 17;
    if (w >= 0.5f) {
        // The edge is split at its middle between two faces. With g = 0.8, w = 1 gives 0.1, where
        // the flat part starts, and w = 0.5 gives 0, the border of the square. Below 0.5 the other
        // face takes over, from 1 down to 0.9 at w = 0.
        const float g = outer ? f[2] : f[1], t = (1 - g) * (w - 0.5f);
        return region == 15 || region == 17 ? float2(1 - s, 1 - t) : float2(s, t);
    }
    const float g = outer ? f[1] : f[2], t = (1 - g) * (w + 0.5f) + g;
    return region == 16 || region == 17 ? float2(1 - s, 1 - t) : float2(s, t);
}

float2 yEdgeUv(int region, const float2& uv, const float f[3]) {
    static const float offsets[4] = {1, 0, 2, -1};
    const float w = 4 * uv.y + offsets[region - 18], s = spread(f[1], uv.x);
    const bool outer = region == 18 || region == 21;
    if (w >= 0.5f) {
        const float g = outer ? f[2] : f[0], m = (1 - g) * (w - 0.5f);
        if (region == 21) return {1 - s, 1 - m};
        // The coordinate along the edge moves between first and second place because the two
        // adjoining faces lay the y axis out differently.
        return outer ? float2(s, m) : float2(m, 1 - s);
    }
    if (outer) return {(1 - f[0]) * (w + 0.5f) + f[0], 1 - s};
    const float second = (1 - f[2]) * (w + 0.5f) + f[2];
    return region == 20 ? float2(1 - s, 1 - second) : float2(s, second);
}

float2 zEdgeUv(int region, const float2& uv, const float f[3]) {
    static const float offsets[4] = {2, 1, 0, -1};
    // Here the angle is in uv.x and the position along the edge in uv.y, the reverse of the x and
    // y edges.
    const float w = 4 * uv.x + offsets[region - 22];
    const bool even = region == 22 || region == 24;
    float first;
    if (w >= 0.5f) {
        const float g = even ? f[0] : f[1];
        first = (1 - g) * (w - 0.5f);
    } else {
        const float g = even ? f[1] : f[0];
        first = (1 - g) * (w + 0.5f) + g;
    }
    return {first, spread(f[2], uv.y)};
}

// The per-corner constants A to E and the flat fractions f1, f2 of the two sides.
struct CornerConstants {
    float a, b, c, d, e;
    // Indices into flat, not the fractions themselves.
    int f1, f2;
};

}  // namespace

float2 BevelBox::textureUv(int region, const float2& uv) const {
    if (region < 0) return uv;
    if (region <= 5) {
        const int across = region == 4 || region == 5 ? 1 : 2;
        const int first = region == 1 || region == 3 ? 1 : 0;
        return {spread(flat[first], uv.x), spread(flat[across], uv.y)};
    }
    // Corners pass through unchanged: their mapping is in cornerUv, which needs the normal and
    // offsets that this method is not given.
    if (region < kFirstEdge) return uv;
    if (region < 18) return xEdgeUv(region, uv, flat);
    if (region < 22) return yEdgeUv(region, uv, flat);
    return zEdgeUv(region, uv, flat);
}

float2 BevelBox::cornerUv(int corner, const float3& n, double dx, double dy) const {
    const float fx = flat[0], fy = flat[1], fz = flat[2];
    const float gx = (1 - fx) / 2 + fx, gy = (1 - fy) / 2 + fy;
    const CornerConstants table[8] = {
        {3, 0, -2, gy, 0, 1, 0},   {0, fx, -2, gy, 0, 0, 1},   {1, fx, -1.5f, 0, 0, 1, 0},
        {2, 0, -1.5f, 0, 0, 0, 1}, {3, 1, gx, -2, gy, 1, 0},   {0, 2, 0, -2, gy, 0, 1},
        {1, 2, 0, -1.5f, 0, 1, 0}, {2, 1, gx, -1.5f, 0, 0, 1},
    };
    const CornerConstants& k = table[corner];
    const float f1 = flat[k.f1], f2 = flat[k.f2];
    // The radius divides below, so it must not be zero.
    const double pi = M_PI, radius = std::fabs(double(r));
    // The angles of the hit's x and y offsets on the corner's circle of radius r.
    const double sx = std::sqrt(std::max(0.0, double(r) * r - dx * dx)) / radius;
    // The clamp keeps an offset that rounding has pushed just past the radius from giving the root
    // of a negative number.
    const double sy = std::sqrt(std::max(0.0, double(r) * r - dy * dy)) / radius;
    const double angleY = std::atan2(-sy, dy / radius);
    // The angle about z is counted in quarter turns from 0 to 4, and k.a takes off those before
    // this corner. At corner 2 a normal along (1, 1, 1) gives 1.5 - 1 = 0.5.
    const float u = float(2 * (std::atan2(-n.x, n.y) + pi) / pi) - k.a;
    const auto side = [&] {
        return u >= 0.5f ? (u - 0.5f) * (1 - f2) : u * (1 - f1) + (1 - f1) / 2 + f1;
    };
    const bool top = corner < 4;
    const float v = float(std::acos(double(n.z)) * 2 / pi) - (top ? 0 : 1);
    if (top) {
        // From 45 degrees off the pole down to the equator the hit belongs to a side face; nearer
        // the pole it takes the margin of the top face.
        if (v >= 0.5f) return {side(), (v - 0.5f) * (1 - fz)};
        const double angleX = std::atan2(-sx, dx / radius);
        return {float((1 - fx) * (4 * angleX / (2 * pi) + 2 - 0.5) + k.b),
                float((1 - fy) * (1 - 4 * angleY / (2 * pi) + k.c) + k.d)};
    }
    if (v >= 0.5f) {
        const double angleX = std::atan2(sx, -dx / radius);
        return {float((1 - fx) * (1 - 4 * angleX / pi + k.b) / 2 + k.c),
                float((1 - fy) * (1 - 4 * angleY / (2 * pi) + k.d) + k.e)};
    }
    return {side(), (1 - fz) * v + (1 - fz) / 2 + fz};
}

}  // namespace qm::vessa
