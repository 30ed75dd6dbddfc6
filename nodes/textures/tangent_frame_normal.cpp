/*
 * Blends frame rows, or a direction with +z, into a shading normal, checking the vectors first and
 * falling back to a simpler normal.
 */
#include "nodes/textures/tangent_frame_normal.h"

#include <cmath>

namespace qm::vessa_sdk::nodes {

namespace {

bool finite(const math::Vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool usable(const math::Vec3& row) {
    // NaN compares unequal to 0, so without the finite test a NaN row would pass.
    return finite(row) && (row.x != 0.0 || row.y != 0.0 || row.z != 0.0);
}

}  // namespace

math::Vec3 frameRow(const math::Mat3& frame, int row) {
    return math::Vec3(frame.m[3 * row], frame.m[3 * row + 1], frame.m[3 * row + 2]);
}

math::Vec3 frameNormal(const math::Mat3& frame) {
    const math::Vec3 normal = frameRow(frame, 2);
    return usable(normal) ? normal : math::Vec3(0.0, 0.0, 1.0);
}

math::Vec3 tiltedNormal(const math::Mat3& frame, const math::Vec3& n) {
    const math::Vec3 tangent = frameRow(frame, 0), bitangent = frameRow(frame, 1),
                     normal = frameRow(frame, 2);
    // A zero tangent drops the tilt but keeps a good normal row, which frameNormal tests alone.
    if (!usable(tangent) || !usable(bitangent) || !usable(normal)) return frameNormal(frame);
    const math::Vec3 tilted = tangent * n.x + bitangent * n.y + normal * n.z;
    // Finite rows can still overflow in the sum; normal has already passed usable.
    return finite(tilted) ? tilted : normal;
}

math::Vec3 deviatedNormal(const math::Vec3& direction, double deviation) {
    const double length = std::sqrt(direction.x * direction.x + direction.y * direction.y +
                                    direction.z * direction.z);
    // Squares of finite components such as 1e200 overflow to infinity; a NaN length fails the
    // first comparison.
    if (!(length > 0.0) || !std::isfinite(length)) return math::Vec3(0.0, 0.0, 1.0);
    const math::Vec3 n = direction * (1.0 / length);
    // Direction (2, 0, 0) with deviation 0.5 gives (0.5, 0, 0.5), not unit length.
    return math::Vec3(deviation * n.x, deviation * n.y, deviation * n.z + 1.0 - deviation);
}

}  // namespace qm::vessa_sdk::nodes
