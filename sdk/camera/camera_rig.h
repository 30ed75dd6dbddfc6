#pragma once

#include "corelib/math_types.h"
#include "sdk/api/vessa.h"

// What camera navigation reads of a camera path and writes back.
namespace qm::vessa_sdk::impl {

// The camera of a path with the transform node above it. L is that node's local matrix, W the
// camera's world matrix and P = inverse(L) W everything above the transform node. Reads do not
// evaluate connections.
struct CameraRig {
    explicit CameraRig(const Path& path);

    // Writes `local` as the transform node's local matrix with its meta inputs; returns it.
    math::Mat4 write(const math::Mat4& local) const;
    // The local matrix that gives the camera the world matrix `world`.
    math::Mat4 localFor(const math::Mat4& world) const;

    double zoom() const;                      // the camera's zoom, clamped to [1e-5, 1e5]
    double focusDistance() const;             // the lens's focus distance, at least 1e-5
    Input focusInput() const;                 // the lens's focus distance input, to write
    double focalLength(bool evaluate) const;  // the lens's focal length in millimetres
    // The film of the camera's sensor (metres) fitted to the image of `resolution` pixels.
    math::Vec2d sensorSize() const;  // in metres
    FilmFit filmFit() const;
    double pixelAspect() const;

    math::Vec3d position() const;     // row 3 of W
    math::Vec3d axis(int row) const;  // row 0, 1 or 2 of W, of unit length (0 for a zero row)
    // The point in focus: the position plus the view axis times focus distance over zoom.
    math::Vec3d target() const;

    Node camera;
    Node transform;
    Input xform;
    Node lens;
    Node sensor;
    math::Mat4 local, world, parents;
};

// Writes the decomposition of `matrix` into the pos, rot (radians) and sca meta inputs of `xform`.
void setXformMeta(Input xform, const math::Mat4& matrix);

}  // namespace qm::vessa_sdk::impl
