#include "nodes/geometry/triangle_values.h"

#include <algorithm>
#include <cmath>

namespace qm::vessa_sdk::nodes {

namespace {

// Lengths below this count as zero: the direction of such a vector is noise.
constexpr double kDegenerateLength = 1e-64;

math::Vec3d widened(const math::Vec3f& p) {
    return {p.x, p.y, p.z};
}

math::Vec3d difference(const math::Vec3d& to, const math::Vec3d& from) {
    return {to.x - from.x, to.y - from.y, to.z - from.z};
}

math::Vec3d cross(const math::Vec3d& u, const math::Vec3d& v) {
    return {u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
}

double dot(const math::Vec3d& u, const math::Vec3d& v) {
    return u.x * v.x + u.y * v.y + u.z * v.z;
}

double length(const math::Vec3d& v) {
    return std::sqrt(dot(v, v));
}

// Scales `edge` to unit length; false, leaving it, when it is too short to have a direction.
bool normalise(math::Vec3d& edge) {
    const double size = length(edge);
    if (size < kDegenerateLength) return false;
    edge = {edge.x / size, edge.y / size, edge.z / size};
    return true;
}

// The angle between two unit vectors whose dot product is `cosine`, clamped against rounding.
float angleOf(double cosine) {
    return static_cast<float>(std::acos(std::clamp(cosine, -1.0, 1.0)));
}

}  // namespace

void triangleCornerAngles(float angles[3], uint32 a, uint32 b, uint32 c,
                          const math::Vec3f* points) {
    const math::Vec3d pa = widened(points[a]), pb = widened(points[b]), pc = widened(points[c]);
    math::Vec3d ab = difference(pb, pa), bc = difference(pc, pb), ac = difference(pc, pa);
    const bool abUsable = normalise(ab), bcUsable = normalise(bc), acUsable = normalise(ac);
    angles[0] = abUsable && acUsable ? angleOf(dot(ab, ac)) : 0.0f;
    angles[1] = abUsable && bcUsable ? angleOf(-dot(bc, ab)) : 0.0f;
    angles[2] = bcUsable && acUsable ? angleOf(dot(bc, ac)) : 0.0f;
}

TriangleValues triangleValues(const math::Vec3u& triangle, const math::Vec3f* points) {
    const math::Vec3f& a = points[triangle.x];
    const math::Vec3f& b = points[triangle.y];
    const math::Vec3f& c = points[triangle.z];
    TriangleValues values;

    // The area in single precision; the direction below in double.
    const float ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
    const float vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
    const float cx = uy * vz - uz * vy, cy = uz * vx - ux * vz, cz = ux * vy - uy * vx;
    values.area = 0.5f * std::sqrt(cx * cx + cy * cy + cz * cz);

    const math::Vec3d wa = widened(a);
    const math::Vec3d normal = cross(difference(widened(b), wa), difference(widened(c), wa));
    const double size = length(normal);
    values.normal = size >= kDegenerateLength ? math::Vec3f(static_cast<float>(normal.x / size),
                                                            static_cast<float>(normal.y / size),
                                                            static_cast<float>(normal.z / size))
                                              : math::Vec3f(0.0f, 0.0f, 1.0f);
    triangleCornerAngles(values.angles, triangle.x, triangle.y, triangle.z, points);
    return values;
}

}  // namespace qm::vessa_sdk::nodes
