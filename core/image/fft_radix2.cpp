/*
 * Transforms power-of-two lengths in place on separate real and imaginary arrays: bit-reversed
 * reordering first, then passes that combine pairs of ever longer spans. The two-dimensional form
 * copies each row and then each column through one shared pair of line buffers and runs the
 * one-dimensional form on them. The forward direction turns by negative angles and divides by the
 * length, the inverse does not scale, so one after the other returns the input up to rounding.
 */
#include <algorithm>
#include <bit>
#include <cmath>
#include <new>
#include <utility>
#include <vector>

#include "core/image/fft.h"

namespace qm::vessa {

bool fftRadix2(float* re, float* im, uint64 n, FftDirection direction) {
    if (!isPowerOfTwo(n)) return false;
    // Bit-reversal permutation of both arrays.
    for (uint64 i = 0, j = 0; i + 1 < n; ++i) {
        // Each pair is exchanged once; without the test a second visit would undo it. For n = 8, 1
        // trades with 4 and 3 with 6.
        if (i < j) {
            std::swap(re[i], re[j]);
            std::swap(im[i], im[j]);
        }
        // Adds one to j from its top bit down: for n = 8, j = 4 becomes 2. The loop above stops
        // before i = n - 1, where j is all ones and k would stay at 0 forever.
        uint64 k = n >> 1;
        while (k <= j) {
            j -= k;
            k >>= 1;
        }
        j += k;
    }
    // Butterflies of span 1, 2, 4, ...; each pass halves the angle of its twiddle (c1, c2).
    const bool forward = direction == FftDirection::Forward;
    double c1 = -1, c2 = 0;
    for (uint64 span = 1; span < n; span <<= 1) {
        double u1 = 1, u2 = 0;
        for (uint64 j = 0; j < span; ++j) {
            for (uint64 i = j; i < n; i += 2 * span) {
                const uint64 i1 = i + span;
                const float t1 = float(u1 * re[i1] - u2 * im[i1]);
                const float t2 = float(u1 * im[i1] + u2 * re[i1]);
                re[i1] = re[i] - t1;
                im[i1] = im[i] - t2;
                re[i] += t1;
                im[i] += t2;
            }
            const double z = u1 * c1 - u2 * c2;
            u2 = u1 * c2 + u2 * c1;
            u1 = z;
        }
        // Half-angle formulas; c2 comes first because it reads the old c1. From (-1, 0) the
        // inverse goes to (0, 1).
        c2 = std::sqrt((1 - c1) / 2);
        if (forward) c2 = -c2;
        c1 = std::sqrt((1 + c1) / 2);
    }
    if (forward) {
        const float scale = float(1.0 / double(n));
        for (uint64 i = 0; i < n; ++i) {
            re[i] *= scale;
            im[i] *= scale;
        }
    }
    return true;
}

bool fft2dRadix2(Vector2d<Complex>& image, FftDirection direction) {
    const uint32 w = image.width, h = image.height;
    if (!isPowerOfTwo(w) || !isPowerOfTwo(h)) return false;
    std::vector<float> re, im;
    // Both buffers are had before the image is touched, so a failure leaves it as it was.
    try {
        re.resize(std::max(w, h));
        im.resize(std::max(w, h));
    } catch (const std::bad_alloc&) {
        return false;
    }
    // One line of `count` texels, `step` apart, through the split arrays.
    const auto transformLine = [&](Complex* first, uint64 count, uint64 step) {
        for (uint64 k = 0; k < count; ++k) re[k] = first[k * step].re, im[k] = first[k * step].im;
        fftRadix2(re.data(), im.data(), count, direction);
        for (uint64 k = 0; k < count; ++k) first[k * step] = {re[k], im[k]};
    };
    for (uint32 y = 0; y < h; ++y) transformLine(image.data + uint64(y) * w, w, 1);
    for (uint32 x = 0; x < w; ++x) transformLine(image.data + x, h, w);
    return true;
}

}  // namespace qm::vessa
