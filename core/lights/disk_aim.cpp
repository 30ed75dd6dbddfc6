#include "core/lights/disk_aim.h"

#include <cmath>
#include <numbers>

#include "core/lights/emission_constants.h"
#include "core/sampling/concentric_disk.h"

namespace qm::vessa {

namespace {

// The unit axis toward the centre in single precision, as the sampler's frame is built from it,
// so that the sampler and the density see the same disk; false when the light is on the centre.
bool axisToward(float3& axis, const double3& from, const double3& centre) {
    const double3 offset = centre - from;
    const double length = std::sqrt(double3::dot(offset, offset));
    if (!(length > 0) || !std::isfinite(length)) return false;
    axis = narrow(offset * (1 / length));
    return true;
}

}  // namespace

DiskAim aimAtDisk(const double3& from, const double3& centre, double radius, const math::Vec2d& u) {
    DiskAim aim;
    float3 axis;
    if (!axisToward(axis, from, centre) || !(radius > 0)) return aim;
    Frame disk;
    Frame::fromNormal(disk, axis);
    const math::Vec2d point = concentricSampleDisk(u);
    aim.target = centre + wide(disk.tangent) * (point.x * radius) +
                 wide(disk.bitangent) * (point.y * radius);
    const double3 toTarget = aim.target - from;
    const double squared = double3::dot(toTarget, toTarget);
    aim.direction = toTarget * (1 / std::sqrt(squared));
    aim.axis = wide(axis);
    const double cosine = double3::dot(aim.direction, aim.axis);
    aim.pdf = squared / (std::numbers::pi * radius * radius * cosine);
    return aim;
}

double emitTowardDisk(float (&power)[8], double3& origin, double3& direction, const double3& from,
                      const Frame& frame, const math::Vec2d& u, const double3& centre,
                      double radius, double backOff) {
    const DiskAim aim = aimAtDisk(from, centre, radius, u);
    if (!(aim.pdf > 0)) return 0;
    const double cosine = double3::dot(wide(frame.normal), aim.direction);
    if (!(cosine >= kSmallestEmission)) return 0;
    direction = aim.direction;
    origin = aim.target - direction * backOff;
    for (float& value : power) value = float(cosine / aim.pdf);
    return aim.pdf;
}

double diskAimPdf(const double3& direction, const double3& from, const double3& centre,
                  double radius) {
    float3 axisF;
    if (!axisToward(axisF, from, centre) || !(radius > 0)) return 0;
    const double3 axis = wide(axisF);
    const double cosine = double3::dot(direction, axis);
    if (!(cosine > 0)) return 0;
    // Where the direction meets the disk's plane, and whether that lies on the disk.
    const double distance = double3::dot(centre - from, axis) / cosine;
    const double3 onPlane = from + direction * distance - centre;
    // The edge is widened by a hair, so that a sampled direction read back through a frame of
    // floats still lands on the disk.
    if (double3::dot(onPlane, onPlane) > radius * radius * (1 + 1e-5)) return 0;
    return distance * distance / (std::numbers::pi * radius * radius * cosine);
}

double diskAimPdfFromLight(const double3& local, const Frame& frame, const double3& from,
                           const double3& centre, double radius) {
    const double3 world =
        double3::normalized(wide(frame.tangent) * local.x + wide(frame.bitangent) * local.y +
                            wide(frame.normal) * local.z);
    if (!(double3::dot(wide(frame.normal), world) >= kSmallestEmission)) return 0;
    return diskAimPdf(world, from, centre, radius);
}

}  // namespace qm::vessa
