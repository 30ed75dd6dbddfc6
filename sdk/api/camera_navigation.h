#pragma once

#include "corelib/export.h"
#include "corelib/math_types.h"
#include "sdk/api/path_handle.h"

// Moving a camera as an interactive viewer does. Each function takes the path from the world to
// a camera, computes a new local matrix for the transform node directly above the camera (the
// "xform" of its first "steps" element), writes it with its pos, rot and sca meta inputs, and
// returns it. Nothing here reports an error: a camera without such a transform, lens or sensor
// reads neutral values, and the computed matrix is still returned.
namespace qm::vessa_sdk {

// Turns the camera about the point in focus: `degrees.x` about the world's vertical through it,
// then `degrees.y` about the camera's sideways axis.
QM_API math::Mat4 orbitCamera(Path path, math::Vec2d degrees);
// Moves the camera in its image plane by `delta` image widths and heights at the distance in
// focus, against the delta, as dragging the image moves it; `rendered` is passed on to
// Scene::resolution and Scene::region.
QM_API math::Mat4 panCamera(Path path, math::Vec2d delta, bool rendered);
// Moves the camera towards the point in focus (positive delta.x + delta.y) or away from it, by
// 1/190 of the distance per unit; with `moveFocus` the lens follows the point in focus.
QM_API math::Mat4 zoomCamera(Path path, math::Vec2d delta, bool moveFocus);
// Frames the sphere of `radius` about `centre`, focusing on its centre; a radius at or above
// 1e24 (in single precision) only re-centres the camera.
QM_API math::Mat4 zoomExtents(Path path, math::Vec3d centre, double radius);

}  // namespace qm::vessa_sdk
