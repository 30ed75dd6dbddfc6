/*
 * Convolves a float image with a kernel given as a spectrum, and moves the quadrants of a complex
 * image. The convolution pads the source to the spectrum's sides, multiplies the two spectra,
 * transforms back and copies out a shifted window. It is circular, so those sides must leave room
 * for image plus kernel. On refusal neither function has written to its target.
 */
#include <cmath>
#include <utility>

#include "core/image/fft.h"
#include "core/image/image_float.h"

namespace qm::vessa {

bool swapQuadrants(Vector2d<Complex>& dst, const Vector2d<Complex>& src) {
    const uint32 w = src.width, h = src.height;
    if (!isPowerOfTwo(w) || !isPowerOfTwo(h) || dst.width != w || dst.height != h) return false;
    // In an 8 x 4 image (0, 0) moves to (4, 2), index 20; a side of 1 stays put.
    const auto moved = [&](uint64 x, uint64 y) { return (x + w / 2) % w + (y + h / 2) % h * w; };
    if (&dst == &src) {
        // Moving by half of each side twice is the identity, so texels swap in pairs.
        for (uint64 y = 0; y < h; ++y)
            for (uint64 x = 0; x < w; ++x) {
                const uint64 from = x + y * w, to = moved(x, y);
                // Each pair is met twice, and swapping at both visits would undo the move.
                if (from < to) std::swap(dst.data[from], dst.data[to]);
            }
        return true;
    }
    for (uint64 y = 0; y < h; ++y)
        for (uint64 x = 0; x < w; ++x) dst.data[moved(x, y)] = src.data[x + y * w];
    return true;
}

bool convolveFft(ImageFloat& dst, const Vector2d<Complex>& kernelSpectrum, const ImageFloat& src,
                 math::Vec2u shift, uint32 threads) {
    const uint32 w = kernelSpectrum.width, h = kernelSpectrum.height;
    ImageFloat canvas;
    if (!src.padTo(canvas, {w, h}, 0)) return false;
    Vector2d<Complex> product;
    if (!canvas.toSpectrum(product, threads)) return false;
    for (uint64 i = 0, n = product.elementCount(); i < n; ++i)
        product.data[i] = kernelSpectrum.data[i] * product.data[i];
    if (!fft2d(product, FftDirection::Inverse, threads)) return false;
    // Both spectra were divided by W x H and the inverse is unscaled: W x H restores the sum.
    const float restore = float(double(w) * double(h));
    // The caller sizes dst beforehand, and its sides decide how much is read. Texel (0, 0) comes
    // from `shift`, and the magnitude of the real part is stored.
    for (uint32 y = 0; y < dst.height; ++y)
        for (uint32 x = 0; x < dst.width; ++x)
            dst.at(x, y) = restore * std::fabs(product
                                                   .at(uint32((x + uint64(shift.x)) % w),
                                                       uint32((y + uint64(shift.y)) % h))
                                                   .re);
    return true;
}

}  // namespace qm::vessa
