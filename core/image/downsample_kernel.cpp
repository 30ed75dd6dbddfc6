#include "core/image/downsample_kernel.h"

#include <algorithm>
#include <cmath>

namespace qm::vessa::vsi {

void buildDownsampleKernel(float (&kernel)[16], float sharpness) {
    const double s = std::isnan(sharpness) ? 50.0 : std::clamp(double(sharpness), 0.0, 100.0);
    const double x = std::sqrt(s * 0.01);
    const double sigma = (1 - x) * 0.55 + x * 0.3;
    // The Gaussian is separable, so a weight is the product of its row's and its column's
    // integral; tap n covers [(n - 2) / 2, (n - 1) / 2) pixels around the pixel centre.
    double tap[4];
    for (int n = 0; n < 4; ++n) {
        tap[n] = 0;
        for (int j = 0; j < 16; ++j) {
            const double t = ((j + 0.5) / 16 + n - 2) / 2;
            tap[n] += std::exp(-t * t / (2 * sigma * sigma)) / (2.5066283 * sigma);
        }
    }
    double weights[16];
    double sum = 0;
    for (int n = 0; n < 4; ++n)
        for (int m = 0; m < 4; ++m) {
            weights[n * 4 + m] = tap[n] * tap[m] / 256;
            sum += weights[n * 4 + m];
        }
    for (int i = 0; i < 16; ++i) kernel[i] = float(weights[i] / sum);
}

}  // namespace qm::vessa::vsi
