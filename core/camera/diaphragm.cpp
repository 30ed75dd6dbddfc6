/*
 * Builds aperture shapes and maps points of the unit square onto them, uniformly in area. The
 * constructors work out the areas, vertices and fan tables once, and sampling reads them. The disk
 * warps the square directly; the polygon spends u.x on picking a fan triangle, then reuses what is
 * left of it, with u.y, to place the point inside.
 */
#include "core/camera/diaphragm.h"

#include <algorithm>
#include <cmath>

namespace qm::vessa {
namespace {

// The concentric mapping of the unit square onto the unit disk, in the precision of T.
template <class T>
void concentric(T& x, T& y, T u1, T u2, T quarterPi) {
    const T a = 2 * u1 - 1, b = 2 * u2 - 1;
    T rho = 0, phi = 0;
    // The square's diagonals cut it into four wedges, where rho is the larger of |a| and |b|. For
    // u = (0, 0.5), a = -1 and b = 0 give rho = 1 and phi = 4 * quarterPi, the point (-1, 0).
    if (a > -b) {
        if (a > b) {
            rho = a;
            phi = quarterPi * (b / a);
        } else {
            rho = b;
            phi = quarterPi * (2 - a / b);
        }
    } else if (a < b) {
        rho = -a;
        phi = quarterPi * (4 + b / a);
    } else if (b != 0) {
        // In this branch b is zero only when a is too, so the test above keeps the centre at rho =
        // 0 and avoids 0 / 0.
        rho = -b;
        phi = quarterPi * (6 - a / b);
    }
    x = std::cos(phi) * rho;
    y = std::sin(phi) * rho;
}

float fanTriangleArea(const float2& a, const float2& b, const float2& c) {
    return 0.5f * std::fabs((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x));
}

}  // namespace

CircularDiaphragm::CircularDiaphragm(float radius) : Diaphragm(kCircular, radius) {
    m_area = radius * 3.1415927f * radius;
    m_inverseArea = 1 / (double(radius) * M_PI * double(radius));
}

float CircularDiaphragm::sample(double2& point, const double2& u) const {
    concentric(point.x, point.y, u.x, u.y, M_PI / 4);
    point = double2(point.x * m_radius, point.y * m_radius);
    return float(m_inverseArea);
}

float2* CircularDiaphragm::sampleFloat(float2& point, float2 u) const {
    concentric(point.x, point.y, u.x, u.y, 0.7853982f);
    point = float2(point.x * m_radius, point.y * m_radius);
    return &point;
}

StraightPolygonalDiaphragm::StraightPolygonalDiaphragm(float radius, uint32 blades, float rotation)
    : Diaphragm(kPolygonal, radius) {
    const uint32 n = std::min(blades, uint32(kMaxApertureBlades));
    // Fewer than three blades leave the tables empty, which sample answers with 0.
    if (n < 3 || !m_vertices.create(n) || !m_fanShare.create(n - 2) ||
        !m_fanCumulative.create(n - 2))
        return;
    for (uint32 i = 0; i < n; ++i) {
        const float theta = (6.2831855f / float(n)) * float(i) + rotation;
        m_vertices[i] = float2(std::cos(theta) * radius, std::sin(theta) * radius);
    }
    for (uint32 i = 0; i + 2 < n; ++i) {
        m_fanShare[i] = fanTriangleArea(m_vertices[0], m_vertices[i + 1], m_vertices[i + 2]);
        m_fanSum += float(m_fanShare[i]);
    }
    m_area = m_fanSum;
    m_inverseArea = 1 / m_area;
    double cumulative = 0;
    for (uint32 i = 0; i + 2 < n; ++i) {
        m_fanShare[i] *= 1.0 / double(m_fanSum);
        cumulative += m_fanShare[i];
        m_fanCumulative[i] = cumulative;
    }
}

float StraightPolygonalDiaphragm::sample(double2& point, const double2& u) const {
    const uint64 fans = m_fanShare.size();
    // The negated comparison also turns away a NaN sum.
    if (fans == 0 || !(std::fabs(m_fanSum) >= 1e-20f)) return 0;
    // The first triangle whose running share reaches u1, the last when rounding leaves none.
    const double* found = std::lower_bound(m_fanCumulative.begin(), m_fanCumulative.end(), u.x);
    const uint64 i =
        found == m_fanCumulative.end() ? fans - 1 : uint64(found - m_fanCumulative.begin());
    const double share = m_fanShare[i];
    // Stretches the part of u.x inside the chosen triangle back to 0..1. With two equal shares,
    // u.x = 0.75 picks i = 1 and gives t = (0.75 - 0.5) / 0.5 = 0.5.
    const double t = (u.x - (std::min(m_fanCumulative[i], 1.0) - share)) / share;
    // The area within fraction s of vertex a grows as s squared, so the root keeps the density
    // even: u.y = 0.25 gives s = 0.5.
    const double s = std::sqrt(u.y);
    const float2& a = m_vertices[0];
    const float2& b = m_vertices[i + 1];
    const float2& c = m_vertices[i + 2];
    point = double2((1 - s) * a.x + (1 - t) * s * b.x + s * t * c.x,
                    (1 - s) * a.y + (1 - t) * s * b.y + s * t * c.y);
    return 1 / m_fanSum;
}

float2* StraightPolygonalDiaphragm::sampleFloat(float2& point, float2 u) const {
    double2 wide;
    if (sample(wide, double2(u.x, u.y)) != 0) point = float2(float(wide.x), float(wide.y));
    return &point;
}

bool StraightPolygonalDiaphragm::contains(float2 p) const {
    return insideConvexPolygon(p, m_vertices);
}

}  // namespace qm::vessa
