#pragma once

#include <span>

#include "core/image/complex.h"
#include "core/vector2d.h"
#include "corelib/math_vectors.h"
#include "corelib/types.h"

// Discrete Fourier transforms of power-of-two lengths in single precision, and the FFT
// convolution of a float image with a prepared kernel spectrum. A length or size that is not a
// nonzero power of two is refused: the result is false and the data is left unchanged. Forward
// transforms divide by the element count (unless said otherwise); inverse ones are unscaled.
namespace qm::vessa {

class ImageFloat;

enum class FftDirection : int { Forward = 0, Inverse = 1 };

bool isPowerOfTwo(uint64 n);

// `out` (which may be `in`) = the transform of `in`; both of one length.
bool fft1d(std::span<Complex> out, std::span<const Complex> in, FftDirection direction);
// The unscaled forward transform of n reals into n values, the upper half by symmetry
// (out[k] = conjugate(out[n - k])).
bool fftReal(std::span<Complex> out, std::span<const float> in);

// In place on a complex image; `threads` workers (0: one per processor) share the rows, then the
// columns. The results do not depend on the number of workers.
// The forward transform of the real parts alone, through half-length row transforms.
bool fft2dForward(Vector2d<Complex>& image, uint32 threads = 0);
bool fft2d(Vector2d<Complex>& image, FftDirection direction, uint32 threads = 0);

// The split-array radix-2 transform: real and imaginary parts in separate arrays of length n.
bool fftRadix2(float* re, float* im, uint64 n, FftDirection direction);
// Its rows, then its columns, on the calling thread.
bool fft2dRadix2(Vector2d<Complex>& image, FftDirection direction);

// dst (of src's size, or src itself) = src with its quadrants exchanged diagonally: texel (i, j)
// goes to ((i + W/2) mod W, (j + H/2) mod H), which moves frequency 0 to the centre.
bool swapQuadrants(Vector2d<Complex>& dst, const Vector2d<Complex>& src);

// Every texel of dst (which keeps its size) = the convolution of src, zero-padded at the
// top-left of kernelSpectrum's canvas, with the kernel whose forward spectrum that is, read
// `shift` texels on (circularly): dst(x, y) = W H |Re Q((x + shift.x) mod W, (y + shift.y) mod H)|.
bool convolveFft(ImageFloat& dst, const Vector2d<Complex>& kernelSpectrum, const ImageFloat& src,
                 math::Vec2u shift, uint32 threads = 0);

}  // namespace qm::vessa
