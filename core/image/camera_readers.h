#pragma once

#include "core/geometry/ray_records.h"
#include "core/image/camera_inputs.h"
#include "core/image/image_gen_state.h"
#include "corelib/math_vectors.h"
#include "sdk/api/node_handle.h"

namespace qm::vessa {

// What the image steps read of the camera of a state's scene: camera inputs from the camera
// node, lens and sensor inputs from the nodes connected to its "lens" and "sensor". A missing
// node reads as its definition's defaults and a value that is not finite as its input's default
// (with a warning), so every reader answers a finite value. Each reader also takes the camera's
// nodes once found, for callers that read several.

// The camera's "resolution", each component rounded to the closest integer, halves away from
// zero, and kept within [0, 2^32 - 1].
math::Vec2u imageResolution(const CameraNodes& nodes);
math::Vec2u imageResolution(const ImageGenState& state);
// The sensor's "size" in metres.
float2 cameraSensorSize(const CameraNodes& nodes);
float2 cameraSensorSize(const ImageGenState& state);
// The first step's "focalLen" in metres.
float lensFocalLength(const CameraNodes& nodes);
float lensFocalLength(const ImageGenState& state);
// The first step's "fStop", at least 0.01.
float lensFStop(const CameraNodes& nodes);
float lensFStop(const ImageGenState& state);
// The camera's "shutter": the n of 1/n seconds.
float cameraShutterInput(const CameraNodes& nodes);
float cameraShutterInput(const ImageGenState& state);

// The f-number, shutter and ISO in effect. "aperture" mode derives the shutter from the f-number
// and "ev", "shutter" mode the f-number from the shutter, "both" the ISO from the two; any other
// mode keeps all three as they are set.
float cameraFStop(const CameraNodes& nodes);
float cameraFStop(const ImageGenState& state);
float cameraShutter(const CameraNodes& nodes);
float cameraShutter(const ImageGenState& state);
float cameraIso(const CameraNodes& nodes);
float cameraIso(const ImageGenState& state);

// The aperture's "shape": "curved", "straight", anything else circular.
enum class ApertureShape : int { curved = 0, straight = 1, circular = 2 };
ApertureShape apertureShape(const CameraNodes& nodes);
ApertureShape apertureShape(const ImageGenState& state);

// The bloom's "uniform" within [0, 10] and "vertical" within [0, 1].
float bloomUniform(const CameraNodes& nodes);
float bloomUniform(const ImageGenState& state);
float bloomVertical(const CameraNodes& nodes);
float bloomVertical(const ImageGenState& state);

// The first node of the lens's "filters" that is a "gratingFilter" or derives from one; empty
// when there is none.
vessa_sdk::Node gratingFilterNode(const CameraNodes& nodes);
vessa_sdk::Node gratingFilterNode(const ImageGenState& state);

}  // namespace qm::vessa
