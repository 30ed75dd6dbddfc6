/*
 * Moves a camera by rewriting the local matrix of the transform node above it, and when zooming
 * can also rewrite the lens's focus distance. Each move builds a CameraRig from the path and
 * derives a new position or world matrix from it. A world matrix goes through localFor before
 * write stores it, while panning changes the local matrix directly. Matrices act on row vectors,
 * so elements 12 to 14 hold the position.
 */
#include "sdk/api/camera_navigation.h"

#include <algorithm>
#include <cmath>

#include "nodes/quat_matrix.h"
#include "nodes/xform_math.h"
#include "sdk/camera/camera_rig.h"

namespace qm::vessa_sdk {

namespace {

using math::Vec3d;

// A quaternion holds the sine and cosine of half the turning angle, so degrees times this factor
// go straight into it: 90 becomes -0.785, a turn by -90 degrees.
constexpr double kHalfDegree = -0.008726646259971648;  // minus half a degree in radians
// The largest radius zoomExtents frames: 1e24 as single precision gives it.
constexpr double kLargestFramedRadius = 1.0000000138484279e24;
constexpr double kSmallestFocalLength = 1e-9;
constexpr double kSmallestScale = 1e-12;

Vec3d cross(const Vec3d& a, const Vec3d& b) {
    return Vec3d(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
double length(const Vec3d& a) {
    return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
}

math::Mat4 withPosition(math::Mat4 m, const Vec3d& position) {
    m.m[12] = position.x;
    m.m[13] = position.y;
    m.m[14] = position.z;
    return m;
}

// The film of the whole sensor fitted to the camera's interactive resolution.
math::Vec2d fittedFilm(const impl::CameraRig& rig, math::Vec2d sensor, bool rendered) {
    const math::Vec2u pixels = Scene::resolution(rig.camera, true, rendered);
    return fitFilmToResolution(rig.filmFit(), sensor, math::Vec2d(pixels.x, pixels.y),
                               rig.pixelAspect());
}

}  // namespace

// Turns about the world's z axis by degrees.x, then tilts about the camera's sideways axis by
// degrees.y, both through the point in focus. The offset to that point is only rotated, so its
// length stays the same.
math::Mat4 orbitCamera(Path path, math::Vec2d degrees) {
    const impl::CameraRig rig(path);
    const Vec3d position = rig.position(), target = rig.target();
    const double turn = degrees.x * kHalfDegree, tilt = degrees.y * kHalfDegree;
    const math::Quatd around(0.0, 0.0, std::sin(turn), std::cos(turn));
    const Vec3d toTarget = math::rotate(around, target - position);
    // Negating the up axis makes the cross product below point along the camera's x axis: z cross
    // -y is x.
    const Vec3d down = math::rotate(around, rig.axis(1) * -1.0);
    // A view along the up axis has no sideways axis to tilt about.
    const Vec3d side = cross(toTarget, down);
    const double sideLength = length(side);
    math::Quatd tilted(0.0, 0.0, 0.0, 1.0);
    if (sideLength >= 1e-12) {
        const Vec3d k = side * (1.0 / sideLength);
        tilted = math::Quatd(k.x * std::sin(tilt), k.y * std::sin(tilt), k.z * std::sin(tilt),
                             std::cos(tilt));
    }
    // The turn is applied first and the tilt second, because the tilt axis was derived from the
    // turned view.
    const math::Mat3 r = math::rotationMatrix(math::hamiltonProduct(tilted, around));
    math::Mat4 world = rig.world;
    for (int row = 0; row < 3; ++row) {
        const double* w = rig.world.m + 4 * row;
        for (int column = 0; column < 3; ++column)
            world.m[4 * row + column] =
                w[0] * r.m[column] + w[1] * r.m[3 + column] + w[2] * r.m[6 + column];
    }
    // toTarget already contains the turn, so only the tilt is still to be applied before stepping
    // back from the target.
    world = withPosition(world, target - math::rotate(tilted, toTarget));
    return rig.write(rig.localFor(world));
}

math::Mat4 panCamera(Path path, math::Vec2d delta, bool rendered) {
    const impl::CameraRig rig(path);
    const double focal = rig.focalLength(false);
    // The negated comparison refuses NaN as well as tiny values, and leaves before anything is
    // written.
    if (!(std::fabs(focal) >= kSmallestFocalLength)) return rig.local;
    const Vec3d parentScale = math::scale(rig.parents);
    const double mirror = math::hasNegativeDeterminant(rig.world) ? -1.0 : 1.0;

    math::Vec2d sensor = rig.sensorSize();
    const Node region = rig.camera.input("region").asNode(false);
    const math::Vec2u pixels = Scene::resolution(rig.camera, true, rendered);
    const math::RegionT<int> part = Scene::region(rig.camera, true, rendered, true);
    // A blown-up region fills the image with its share of the sensor: 300 of 600 pixels across
    // makes 36 mm count as 18, which halves the move.
    if (region && region.input("blowUp").asBool(false) && part.size.x != 0 && part.size.y != 0) {
        sensor = math::Vec2d(sensor.x * part.size.x / pixels.x, sensor.y * part.size.y / pixels.y);
    }
    const math::Vec2d film = fitFilmToResolution(
        rig.filmFit(), sensor, math::Vec2d(pixels.x, pixels.y), rig.pixelAspect());
    // Focus distance over focal length scales film to the plane in focus; 1000 turns the
    // millimetres into metres, and the minus sign moves the camera against the delta.
    const double k = (rig.focusDistance() / rig.zoom()) * (-1000.0 / focal);
    // A flat parent moves nothing along its flat axis.
    const double x = std::fabs(parentScale.x) >= kSmallestScale
                         ? k * delta.x * film.x / std::fabs(parentScale.x) * mirror
                         : 0.0;
    const double y = std::fabs(parentScale.y) >= kSmallestScale
                         ? k * delta.y * film.y / std::fabs(parentScale.y)
                         : 0.0;
    // Unit rows keep the transform's own scale out of the step; the scale above it is divided out
    // in x and y.
    const auto unitRow = [&](int r) {
        const Vec3d a(rig.local.m[4 * r], rig.local.m[4 * r + 1], rig.local.m[4 * r + 2]);
        const double n = length(a);
        return n > 0.0 ? a * (1.0 / n) : Vec3d(0, 0, 0);
    };
    const Vec3d moved =
        Vec3d(rig.local.m[12], rig.local.m[13], rig.local.m[14]) + unitRow(0) * x + unitRow(1) * y;
    return rig.write(withPosition(rig.local, moved));
}

math::Mat4 zoomCamera(Path path, math::Vec2d delta, bool moveFocus) {
    const impl::CameraRig rig(path);
    const double zoom = rig.zoom();
    const double distance = rig.focusDistance() / zoom;
    const double sum = delta.x + delta.y;
    // The step is 1/190 per unit: a sum of 19 divides the distance by 1.1 and -19 multiplies it by
    // 1.1, so opposite steps cancel.
    const double factor = 1.0 + std::fabs(sum) * 0.005263157894736842;
    const double newDistance = sum >= 0.0 ? distance / factor : distance * factor;
    const Vec3d view = rig.axis(2);
    const math::Mat4 world =
        withPosition(rig.world, rig.position() + view * distance - view * newDistance);
    const math::Mat4 local = rig.write(rig.localFor(world));
    if (moveFocus) {
        Input focus = rig.focusInput();
        // The rig divides the focus distance by the zoom, so the zoom is multiplied back in here.
        focus = zoom * newDistance;
    }
    return local;
}

math::Mat4 zoomExtents(Path path, math::Vec3d centre, double radius) {
    const impl::CameraRig rig(path);
    const double focal = rig.focalLength(true) * 0.001;
    if (!(std::fabs(focal) >= kSmallestFocalLength * 0.001)) return rig.local;
    double distance = rig.focusDistance();
    // A radius at or above the limit, or NaN, fails this test and the current focus distance is
    // used instead.
    if (radius < kLargestFramedRadius) {
        const math::Vec2d film = fittedFilm(rig, rig.sensorSize(), true);
        // Similar triangles on the shorter film side: a 42 mm lens, radius 2 and 24 mm of film
        // give 0.042 * 2 * 2 / 0.024 = 7.
        distance = focal * radius * (2.0 / std::min(film.x, film.y));
    }
    const math::Mat4 world = withPosition(rig.world, centre - rig.axis(2) * distance);
    const math::Mat4 local = rig.write(rig.localFor(world));
    Input focus = rig.focusInput();
    focus = distance;
    return local;
}

}  // namespace qm::vessa_sdk
