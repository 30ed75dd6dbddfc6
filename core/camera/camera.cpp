/*
 * Implements the part of a camera that does not depend on its lens: the raster-to-film mapping,
 * the right/up/forward frame, navigation and the projection wrappers. An update calls readCamera
 * first, which fills the path, the sensor and the lens node; setFrame then derives the axes and
 * the focus distance from position and target. Pitch and yaw rebuild the target from position,
 * forward and that distance, so they need a frame set beforehand. Projection goes through the
 * derived class's projectToFilm and then the sensor.
 */
#include "core/camera/camera.h"

#include <cmath>

#include "sdk/api/input_handle.h"

namespace qm::vessa {
namespace {

const float3 kWorldUp(0, 1, 0);

// Whether |up . forward| is so close to 1 that their cross product carries no direction.
bool nearlyParallel(const float3& up, const float3& forward) {
    return std::fabs(float3::dot(up, forward)) > 0.999999999f;
}

}  // namespace

// Positive angles follow the right-hand rule: (0, 0, -1) turned a quarter turn about (0, 1, 0)
// gives (-1, 0, 0).
float3 rotateAxisAngle(const float3& v, const float3& axis, double angle) {
    // Rodrigues' formula in double precision.
    const double3 a(axis.x, axis.y, axis.z), w(v.x, v.y, v.z);
    const double c = std::cos(angle), s = std::sin(angle);
    const double3 r = w * c + double3::cross(a, w) * s + a * (double3::dot(a, w) * (1 - c));
    return float3(float(r.x), float(r.y), float(r.z));
}

float2 Camera::rasterToSensor(float2 raster) const {
    const Sensor& s = m_sensor;
    // With a film 0.036 wide, 300 pixels and no shift, raster x = 0 gives 0.018 and x = 300 gives
    // -0.018.
    return float2((0.5f - raster.x / float(s.resolution.x)) * s.filmSize.x - s.shift.x,
                  (raster.y / float(s.resolution.y) - 0.5f) * s.filmSize.y - s.shift.y);
}

float Camera::generateViewRay(float3& origin, float3& direction, float2 raster,
                              float2 lensSample) const {
    static constexpr float kMiddle[8] = {555, 555, 555, 555, 555, 555, 555, 555};
    float weights[8];
    // The weights are dropped: the caller gets only the ray and its importance.
    return generateRayFloat(origin, direction, weights, kMiddle, raster, lensSample, 0);
}

bool Camera::readCamera(LensSettings& settings, Projection& projection,
                        const vessa_sdk::Path& cameraPath, bool interactive, bool noMainSolver,
                        bool thickLens) {
    // Kept before anything can fail, so sensorNode still finds its node after a failed update.
    m_path = cameraPath;
    const vessa_sdk::Node cameraNode = cameraPath.leaf();
    settings = readLensSettings(cameraPath, thickLens);
    projection = projectionOf(settings.projection, noMainSolver, thickLens);
    // Only a true parallel camera reads its film as parallel.
    if (!m_sensor.update(cameraNode, interactive, projection == Projection::parallel)) {
        m_valid = false;
        return false;
    }
    m_lens = cameraNode["lens"].asNode();
    // Success leaves m_valid as it was; the lens set-up that follows has to settle it.
    return true;
}

void Camera::setFrame(const float3& position, const float3& target, float3 up, bool vertical) {
    m_frame.position = position;
    m_frame.target = target;
    // The next line divides by this distance, so position and target must differ. It stays the
    // full distance even when the view is levelled below.
    m_focusDistance = float3::length(target - position);
    float3 forward = (target - position) * (1 / m_focusDistance);
    if (vertical) {
        forward = float3::normalized(float3(forward.x, forward.y, 0));
        up = float3(0, 0, 1);
    }
    if (nearlyParallel(up, forward))
        up = std::fabs(forward.y) > 0.999999999f ? float3(0, 0, 1) : kWorldUp;
    m_frame.forward = forward;
    // Right is normalised because the hint need not be perpendicular to forward; up is then the
    // product of two perpendicular unit vectors and needs no scaling.
    m_frame.right = float3::normalized(float3::cross(forward, up));
    m_frame.up = float3::cross(m_frame.right, forward);
}

void Camera::dolly(float distance) {
    m_frame.position = m_frame.position + m_frame.forward * distance;
    m_frame.target = m_frame.target + m_frame.forward * distance;
}

void Camera::truck(float2 offset) {
    // Offset y is subtracted, so a positive y moves the camera down, as in the raster.
    const float3 move = m_frame.right * offset.x - m_frame.up * offset.y;
    m_frame.position = m_frame.position + move;
    m_frame.target = m_frame.target + move;
}

void Camera::pitch(double angle) {
    m_frame.up = float3::normalized(rotateAxisAngle(m_frame.up, m_frame.right, angle));
    m_frame.forward = float3::normalized(rotateAxisAngle(m_frame.forward, m_frame.right, angle));
    m_frame.target = m_frame.position + m_frame.forward * m_focusDistance;
}

void Camera::yaw(double angle) {
    for (float3* axis : {&m_frame.right, &m_frame.up, &m_frame.forward})
        *axis = float3::normalized(rotateAxisAngle(*axis, kWorldUp, angle));
    m_frame.target = m_frame.position + m_frame.forward * m_focusDistance;
}

// The axis runs through the world origin, so the camera circles the origin, not its target. The
// position moves first because yaw rebuilds the target from it.
void Camera::orbitHorizontal(double angle) {
    m_frame.position = rotateAxisAngle(m_frame.position, kWorldUp, angle);
    yaw(angle);
}

void Camera::orbitVertical(double angle) {
    m_frame.position = rotateAxisAngle(m_frame.position, m_frame.right, angle);
    pitch(angle);
}

bool Camera::projectToRaster(double& distance, float2& raster, const double3& from,
                             const double3& point) const {
    float2 film;
    // When the point has no film position, && stops there and raster is not written.
    return projectToFilm(distance, film, from, point) && filmToRaster(raster, film);
}

bool Camera::projectToFilmFromEye(double& distance, float2& film, const double3& point) const {
    const float3& p = m_frame.position;
    return projectToFilm(distance, film, double3(p.x, p.y, p.z), point);
}

bool Camera::projectToRasterFromEye(double& distance, float2& raster, const double3& point) const {
    const float3& p = m_frame.position;
    return projectToRaster(distance, raster, double3(p.x, p.y, p.z), point);
}

math::Vec2u Camera::resolution() const {
    return m_sensor.resolution;
}

math::RegionT<unsigned> Camera::renderRegion() const {
    const Sensor& s = m_sensor;
    return math::RegionT<unsigned>(
        s.regionSize, math::Vec2u(unsigned(s.regionOrigin.x), unsigned(s.regionOrigin.y)));
}

vessa_sdk::Node Camera::sensorNode() const {
    // The path is empty until readCamera has run, and the result is then an empty node.
    return m_path ? m_path.leaf()["sensor"].asNode() : vessa_sdk::Node();
}

}  // namespace qm::vessa
