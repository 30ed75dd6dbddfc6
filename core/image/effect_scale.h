#pragma once

#include <chrono>

#include "core/image/filter_kernel.h"
#include "core/image/image_float.h"
#include "corelib/math_vectors.h"
#include "corelib/string.h"
#include "corelib/types.h"

namespace qm::vessa {

// The largest side of a transform canvas the post effects make. One complex spectrum of 8192^2
// is 512 MiB; a kernel of 16384^2 would need 2 GiB for each of its spectra.
inline constexpr uint32 kMaxEffectTransformSide = 8192;
// The largest plane an effect convolves at its own size: such a plane and a kernel no wider fit
// one canvas of the largest side.
inline constexpr uint32 kMaxEffectPlaneSide = kMaxEffectTransformSide / 2;

// The factor by which an effect reduces planes whose larger side (or kernel side) is `side`: 1
// up to kMaxEffectPlaneSide, else the least that brings it within.
uint32 effectReduction(uint32 side);
// Each side divided by `reduction`, rounded up.
math::Vec2u reducedSize(math::Vec2u size, uint32 reduction);
// 2 raised to the bit width of kernelSide + nominalSide - 1: a canvas on which a plane of up to
// nominalSide texels convolves with the kernel without wrapping around.
uint32 canvasSide(uint32 kernelSide, uint32 nominalSide);

// out (made at the source's size) = the source convolved with the kernel, its centre texel
// (kw / 2, kh / 2) on the source texel. With a reduction above 1 the convolution runs on the
// source reduced by that factor, and what it adds there is upsampled onto the full-size source,
// so that detail finer than the reduction survives. A kernel spectrum whose canvas is too small
// for the (reduced) source is made again on one that holds both. False, out empty, when a
// transform or a block is refused.
bool convolvePlane(ImageFloat& out, const ImageFloat& source, FilterKernel& kernel,
                   uint32 reduction, uint32 threads);

// Whether the three colour planes hold texels and share one size; else one error naming the
// effect.
bool usablePlanes(ImageFloat* const (&planes)[3], const char* effect);

// Seconds since construction on the steady clock, as the effects log their phases.
class PhaseTimer {
public:
    String elapsedText() const;

private:
    std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
};

}  // namespace qm::vessa
