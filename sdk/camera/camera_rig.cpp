/*
 * Reads a camera's matrices and lens and sensor values for navigation, and writes a changed local
 * matrix back. The constructor splits the world matrix into the transform node's local part and
 * the part above it, which localFor later uses to turn a wanted world matrix into a local one.
 * After write the rig still holds the matrices it first read, so a further move needs a new rig.
 */
#include "sdk/camera/camera_rig.h"

#include <algorithm>
#include <cmath>

#include "nodes/xform_math.h"

namespace qm::vessa_sdk::impl {

namespace {

math::Vec3d row(const math::Mat4& m, int r) {
    return math::Vec3d(m.m[4 * r], m.m[4 * r + 1], m.m[4 * r + 2]);
}

// The first element of a node's "steps" array, where lenses and transforms keep their values.
Input firstStep(const Node& node) {
    return node["steps"][0];
}

}  // namespace

// The initialisers run in the order the members are declared: parents needs local and world, and
// xform needs transform. With row vectors W = L P, hence P = inverse(L) W. Without a transform
// input L is the identity and P equals W.
CameraRig::CameraRig(const Path& path)
    : camera(path.leaf()),
      transform(path.parent(0)),
      xform(firstStep(transform)["xform"]),
      lens(camera.input("lens").asNode(false)),
      sensor(camera.input("sensor").asNode(false)),
      local(xform ? xform.asMat4(false)
                  : math::Mat4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1)),
      world(path.transform(0.0, ~uint64(0))),
      parents(math::inverse(local) * world) {}

math::Mat4 CameraRig::localFor(const math::Mat4& newWorld) const {
    return newWorld * math::inverse(parents);
}

math::Mat4 CameraRig::write(const math::Mat4& newLocal) const {
    if (xform) {
        // Assigning to an Input writes to the scene, which the const member does not allow, so a
        // copy of the handle takes the value.
        Input target = xform;
        target = newLocal;
        setXformMeta(xform, newLocal);
    }
    return newLocal;
}

double CameraRig::zoom() const {
    const double z = camera.input("zoom").asReal(false);
    // The negated test sends NaN to the lower bound too, so dividing by the zoom stays possible.
    if (!(z > 1e-5)) return 1e-5;
    return std::min(z, 100000.0);
}

double CameraRig::focusDistance() const {
    const double distance = focusInput().asReal(false);
    return distance > 1e-5 ? distance : 1e-5;
}

Input CameraRig::focusInput() const {
    return firstStep(lens)["focusDist"];
}

double CameraRig::focalLength(bool evaluate) const {
    return firstStep(lens)["focalLen"].asReal(evaluate);
}

math::Vec2d CameraRig::sensorSize() const {
    const math::Vec2d size = sensor.input("size").asVec2(false);
    return math::Vec2d(size.x * 0.001, size.y * 0.001);
}

FilmFit CameraRig::filmFit() const {
    return filmFitFromString(sensor.input("filmFit").asString(false));
}

double CameraRig::pixelAspect() const {
    return sensor.input("pixelAspect").asReal(false);
}

math::Vec3d CameraRig::position() const {
    return row(world, 3);
}

math::Vec3d CameraRig::axis(int r) const {
    const math::Vec3d a = row(world, r);
    const double length = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
    if (!(length > 0.0)) return math::Vec3d(0, 0, 0);
    return math::Vec3d(a.x / length, a.y / length, a.z / length);
}

math::Vec3d CameraRig::target() const {
    // A focus distance of 8 at zoom 2 puts the point 4 units ahead.
    const double d = focusDistance() / zoom();
    const math::Vec3d p = position(), z = axis(2);
    return math::Vec3d(p.x + z.x * d, p.y + z.y * d, p.z + z.z * d);
}

void setXformMeta(Input xform, const math::Mat4& matrix) {
    const math::Mat3 r = math::rotation(matrix);
    // This element is minus the sine of the y angle. Beyond 0.999, about 87.4 degrees, x and z
    // turn about nearly the same axis, so y snaps to a quarter turn, z is set to 0 and x takes up
    // the rest.
    const double s = r.m[2];
    math::Vec3d angles;
    if (s < -0.999) {
        angles = math::Vec3d(std::atan2(r.m[3], r.m[6]), M_PI / 2, 0.0);
    } else if (s > 0.999) {
        angles = math::Vec3d(std::atan2(-r.m[3], -r.m[6]), -M_PI / 2, 0.0);
    } else {
        // c is one over the cosine of y and positive, so atan2 keeps its quadrant. A pure 30
        // degree turn about z has elements 0.866 and 0.5 here and gives z = 0.524.
        const double c = 1.0 / std::sqrt(1.0 - s * s);
        angles = math::Vec3d(std::atan2(c * r.m[5], c * r.m[8]), -std::asin(s),
                             std::atan2(c * r.m[1], c * r.m[0]));
    }
    xform.meta("pos", AttrType_Pos3) = math::Pos3(matrix.m[12], matrix.m[13], matrix.m[14]);
    xform.meta("rot", AttrType_Vec3) = angles;
    xform.meta("sca", AttrType_Vec3) = math::scale(matrix);
}

}  // namespace qm::vessa_sdk::impl
