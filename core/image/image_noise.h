#pragma once

#include "core/image/image_float3.h"
#include "corelib/types.h"

namespace qm::vessa {

// The settings of sensor noise: the deviation of gaussian noise, the scale of photon-shot noise
// (its deviation at a value v is sqrt(v) times the scale), how much of the noise changes colour
// rather than luminance (0 to 1), and the mode (0 none, 1 gaussian, 2 poisson).
struct NoiseSettings {
    float gaussianLevel = 0;
    float poissonLevel = 0;
    float chromaticity = 0;
    int32 mode = 0;
};

// Sensor noise on linear RGB in [0, 1]. Each pixel draws from a generator of its own (stream
// seed * 2^26 + its index), so the result depends on the seed only, not on the threads. The
// noise's luminance change goes to all three channels alike; chromaticity mixes in the noisy
// channels themselves.
class ImageNoise {
public:
    // Copies the settings, then runs the mode's noise into `out` (made the size of `in`); any
    // other mode leaves `out` alone. `threads` 0 is one per processor. False when `out` cannot
    // be had.
    bool apply(ImageFloat3& out, const ImageFloat3& in, uint32 seed, const NoiseSettings& settings,
               uint32 threads = 0);
    // Normal draws of deviation gaussianDeviation about each channel.
    bool gaussian(ImageFloat3& out, const ImageFloat3& in, uint32 seed, uint32 threads = 0);
    // Normal draws of deviation sqrt(v) poissonScale about each channel v, limited to 0.9999.
    bool poisson(ImageFloat3& out, const ImageFloat3& in, uint32 seed, uint32 threads = 0);

    float gaussianDeviation = 0;
    float poissonScale = 0;
    float chromaticity = 0;
    int32 mode = 0;
};

}  // namespace qm::vessa
