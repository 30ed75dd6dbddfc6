#pragma once

#include "core/image/denoiser.h"
#include "core/vector2d.h"
#include "corelib/math_vectors.h"

// The image pipeline's denoising through the denoiser's "RT" filter. Each call makes its own
// device and releases everything before it returns; a failing step logs the device's error and
// makes the call return false, and a failure before execution leaves the colour image as it was.
// Images are packed rows of three floats per pixel; an auxiliary image without pixels is left
// out.
namespace qm::vessa::vsi {

using DenoiseImage = Vector2d<math::Vec3f>;

// The check after every denoiser call: logs the device's waiting error, if any, as "An OIDN
// '<name>' error occurred: '<message>'" and answers false; true when none waits (or for a code
// outside 1 ... 6). A null device answers false with a message of its own.
bool checkOidnError(const denoiser::DeviceRef& device);

// Denoises `color` in place: the filter is `size` pixels, every row `color.width` pixels apart.
// Albedo and normal, when present, are first cleaned in place by a filter of their own and then
// guide the colour's. `useGpu` asks for the default device instead of the CPU one (both are the
// processors here).
bool denoise(bool useGpu, DenoiseImage& color, DenoiseImage& albedo, DenoiseImage& normal,
             math::Vec2u size, bool hdr);

// The colour alone, values up to 1, at the balanced quality.
bool denoiseColor(bool useGpu, DenoiseImage& color);

// The colour guided by albedo and normal as they are (no cleaning of their own).
bool denoiseWithAux(bool useGpu, DenoiseImage& color, const DenoiseImage& albedo,
                    const DenoiseImage& normal, math::Vec2u size, bool hdr);

}  // namespace qm::vessa::vsi
