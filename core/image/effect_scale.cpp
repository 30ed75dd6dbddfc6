/*
 * Convolves image planes with a filter kernel on power-of-two canvases, large planes through a
 * reduced copy. convolvePlane hands convolveInto either the source or that copy, and convolveInto
 * makes the kernel's spectrum again when its canvas is too small. The new spectrum stays in the
 * caller's kernel, so later planes of that size reuse it.
 */
#include "core/image/effect_scale.h"

#include <bit>

#include "core/image/fft.h"
#include "corelib/log.h"

namespace qm::vessa {

uint32 effectReduction(uint32 side) {
    // Rounds up: 4096 gives 1, 4097 gives 8192 / 4096 = 2, and 8193 gives 3.
    return side <= kMaxEffectPlaneSide ? 1 : (side + kMaxEffectPlaneSide - 1) / kMaxEffectPlaneSide;
}

math::Vec2u reducedSize(math::Vec2u size, uint32 reduction) {
    return {(size.x + reduction - 1) / reduction, (size.y + reduction - 1) / reduction};
}

uint32 canvasSide(uint32 kernelSide, uint32 nominalSide) {
    const uint64 span = uint64(kernelSide) + nominalSide - 1;
    // Two sides of 4096 span 8191, which takes 13 bits and gives 8192; a span of exactly 4096 also
    // takes 13 bits. A span of 2^31 or more returns 0.
    const int width = std::bit_width(span);
    return width >= 32 ? 0 : 1u << width;
}

namespace {

bool convolveInto(ImageFloat& out, const ImageFloat& source, FilterKernel& kernel, uint32 threads) {
    // A spectrum made for smaller planes would wrap this one around: it is made again.
    const math::Vec2u canvas{canvasSide(kernel.image.width, source.width),
                             canvasSide(kernel.image.height, source.height)};
    if ((kernel.spectrum.width < canvas.x || kernel.spectrum.height < canvas.y) &&
        !kernel.transform(canvas, threads))
        return false;
    if (!out.create(source.size())) return false;
    const math::Vec2u shift{kernel.image.width / 2, kernel.image.height / 2};
    if (convolveFft(out, kernel.spectrum, source, shift, threads)) return true;
    // out already has its size here, so it is emptied to keep a failed plane from passing for a
    // result.
    out.free();
    return false;
}

}  // namespace

bool convolvePlane(ImageFloat& out, const ImageFloat& source, FilterKernel& kernel,
                   uint32 reduction, uint32 threads) {
    if (reduction <= 1) return convolveInto(out, source, kernel, threads);
    ImageFloat reduced, convolved;
    if (!reduced.assign(source) || !reduced.downsample(reducedSize(source.size(), reduction)) ||
        !convolveInto(convolved, reduced, kernel, threads))
        return false;
    // What the kernel moved, at the reduced size; the source itself keeps its full detail.
    reduced.scale(-1);
    // reduced is negated by now, so the sum is the change alone: a texel taken from 2 to 5 adds 3
    // to the source.
    if (!convolved.add(reduced) || !convolved.resampleBilinear(source.size()) ||
        !out.assign(source) || !out.add(convolved)) {
        out.free();
        return false;
    }
    return true;
}

bool usablePlanes(ImageFloat* const (&planes)[3], const char* effect) {
    const math::Vec2u size = planes[0]->size();
    if (!planes[0]->isEmpty() && planes[1]->size() == size && planes[2]->size() == size)
        return true;
    logError("Cannot compute %s: the colour planes are empty or of different sizes.", effect);
    return false;
}

String PhaseTimer::elapsedText() const {
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - m_start;
    return String::format("%.3f s", elapsed.count());
}

}  // namespace qm::vessa
