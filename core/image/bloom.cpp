/*
 * Adds glare to three colour planes: each pixel is weighted by its tone-mapped luminance, the
 * weighted planes are convolved with a kernel modelled on the eye's point spread, and the result
 * is added to the originals. The first applyBloom builds the kernel and keeps it beside the two
 * amounts it was made with; bloomInitialised records that a build was tried, bloomReady that it
 * succeeded. Changed amounts take effect only if refreshBloomAmounts runs before applyBloom, and a
 * changed plane size alone does not rebuild the kernel.
 */
#include "core/image/bloom.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/image/camera_readers.h"
#include "core/image/effect_scale.h"
#include "core/image/image_gen_state.h"
#include "core/image/post_effect_progress.h"
#include "core/image/tonemapping.h"
#include "corelib/log.h"

namespace qm::vessa {

namespace {

constexpr uint32 kMaxBloomKernelSide = 4096;
constexpr double kDegreesPerRadian = 57.295776;
// Texels of a normalised kernel below this add nothing visible and are cropped away.
constexpr float kBloomTrimThreshold = 1e-11f;

// The threshold mask of the planes: each pixel's weight from its tone-mapped luminance.
bool bloomMask(ImageFloat& mask, ImageFloat* const (&planes)[3], const Tonemapping& toneMapper) {
    if (!mask.create(planes[0]->size())) return false;
    std::vector<float3> in(mask.width), out(mask.width);
    for (uint32 y = 0; y < mask.height; ++y) {
        for (uint32 x = 0; x < mask.width; ++x)
            in[x] = float3(planes[0]->at(x, y), planes[1]->at(x, y), planes[2]->at(x, y));
        toneMapper.applyRow(out.data(), in.data(), mask.width);
        for (uint32 x = 0; x < mask.width; ++x) mask.at(x, y) = bloomMaskWeight(out[x].y);
    }
    return true;
}

}  // namespace

uint32 bloomKernelSide(math::Vec2u planeSize) {
    // Doubled in 64 bits, so a side of 2^31 or more cannot wrap to a small number before the cap
    // applies.
    const uint64 twice = 2 * uint64(std::max(planeSize.x, planeSize.y));
    return uint32(std::min<uint64>(twice, kMaxBloomKernelSide));
}

double bloomAngularExtent(double u) {
    // Narrow (4 degrees) to wide (half a degree) above 1; from a point to 4 degrees below it.
    double start = 26.17994, end = 0.06981317, d = u;
    if (u >= 1) {
        start = 0.06981317;
        end = 0.008726646;
        d = std::clamp((std::min(u, 10.0) - 1) * 0.11111111, 0.0, 1.0);
    } else if (u >= 0.5) {
        // Joins the straight part at u = 0.5 (2 - 1 - 0.5 = 0.5) and flattens out to d = 1 at u =
        // 1, which gives 0.06981317, where the range above starts.
        d = 4 * u - 1 - 2 * u * u;
    }
    return (end - start) * d + start;
}

double bloomPointSpread(double theta) {
    // The photopic weights 0.478 x 20.91, 0.384 x 2.61e6 and 0.138 x 72.37, folded.
    const double t = theta + 0.02;
    // The 0.02 in t keeps both denominators above zero at the centre, where the sum peaks near
    // 2.28 million.
    return 9.99498 / (t * t * t) + 1002240 * std::exp(-2500 * theta * theta) + 9.987061 / (t * t);
}

float bloomMaskWeight(float y) {
    const double t = 1.3 - double(y);
    // A luminance that is not a number passes nothing rather than spreading NaN.
    if (std::isnan(t)) return 0;
    // A logistic step: y = 0.3 gives g = e and a weight of about 4.5e-5. A hugely negative y
    // overflows to infinity and so weighs 0; far above the threshold g is 0 and the weight exactly
    // 1.
    const double g = t < -80 ? 0 : std::exp(t);
    return float(1 / (std::pow(g, 10) + 1));
}

bool KernelSet::makeBloomKernel(uint32 c, float uniform, float vertical, uint32 threads) {
    // Stored before anything can fail, so refreshBloomAmounts does not ask for a failed build
    // again until an amount changes.
    parameters[0] = uniform;
    parameters[1] = vertical;
    ImageFloat kernel;
    if (c == 0 || !kernel.createZero({c, c})) return false;
    if (uniform > 0) {
        const double extent = bloomAngularExtent(uniform);
        for (uint32 y = 0; y < c; ++y)
            for (uint32 x = 0; x < c; ++x) {
                const double dx = double(x) / c - 0.5, dy = double(y) / c - 0.5;
                // In degrees, as bloomPointSpread expects. The middle of the left border has dx =
                // -0.5 and dy = 0, so theta there is the whole extent: half a degree for uniform =
                // 10.
                const double theta = extent * kDegreesPerRadian * 2 * std::sqrt(dx * dx + dy * dy);
                kernel.at(x, y) = float(bloomPointSpread(theta));
            }
    }
    kernel.normalize();
    // Added after normalising, so the amount is relative to a glare that sums to 1: 0.5 puts 0.5 /
    // c in each of the c texels of the column. It runs through c / 2, where the glare has its
    // peak.
    if (vertical > 0)
        for (uint32 y = 0; y < c; ++y) kernel.at(c / 2, y) += vertical / float(c);
    math::Vec2u corner0, corner1;
    // Without any texel left the kernel is zero, never undefined texels.
    if (kernel.trimBounds(kBloomTrimThreshold, corner0, corner1)) {
        if (!kernel.crop(corner0, corner1)) return false;
    } else if (!kernel.createZero({c, c})) {
        return false;
    }
    FilterKernel& slot = kernels[1];
    if (!slot.setImage(kernel, true)) return false;
    kernelSizes[1] = kernel.size();
    // Room for the cropped kernel beside a plane of c texels, so that light leaving one border
    // does not wrap round to the other.
    const math::Vec2u canvas{canvasSide(kernel.width, c), canvasSide(kernel.height, c)};
    return slot.transform(canvas, threads);
}

bool ImageGenState::initBloom(math::Vec2u size, uint32 threads) {
    return bloomKernels.makeBloomKernel(bloomKernelSide(size), bloomUniform(*this),
                                        bloomVertical(*this), threads);
}

void ImageGenState::refreshBloomAmounts() {
    if (bloomKernels.parameters[0] != bloomUniform(*this) ||
        bloomKernels.parameters[1] != bloomVertical(*this))
        bloomInitialised = bloomReady = false;
}

void ImageGenState::applyBloom(ImageFloat& plane0, ImageFloat& plane1, ImageFloat& plane2,
                               PostEffectProgress* progress, const Tonemapping& toneMapper,
                               uint32 threads, uint32 step, uint32 stepCount) {
    reportProgress(progress, 0, step, stepCount);
    ImageFloat* const planes[3] = {&plane0, &plane1, &plane2};
    const math::Vec2u size = plane0.size();
    if (!usablePlanes(planes, "bloom")) return;
    threads = std::max(threads, 1u);
    const uint32 reduction = effectReduction(std::max(size.x, size.y));
    if (!bloomInitialised) {
        // Set before the build, so a failure is logged once and later calls stop at the bloomReady
        // test instead of trying again.
        bloomInitialised = true;
        logInfo("Initialize bloom data...");
        const PhaseTimer timer;
        // The kernel is sized for the reduced planes, the ones it is convolved with: 4097x10 at a
        // reduction of 2 becomes 2049x5.
        bloomReady = initBloom(reducedSize(size, reduction), threads);
        if (!bloomReady)
            logError(
                "Cannot build the bloom kernel for %ux%u planes: out of memory or a "
                "transform refused; no bloom.",
                size.x, size.y);
        logInfo("  %s", timer.elapsedText().buf());
    }
    if (!bloomReady) return;
    reportProgress(progress, 0.25f, step, stepCount);
    logInfo("Compute bloom...");
    const PhaseTimer timer;
    if (reduction > 1)
        logInfo(
            "Bloom on planes reduced %u times: %ux%u is above the %u texels of a side it "
            "convolves whole.",
            reduction, size.x, size.y, kMaxEffectPlaneSide);
    ImageFloat mask;
    if (!bloomMask(mask, planes, toneMapper)) {
        logError("Cannot compute bloom: out of memory for the %ux%u mask.", size.x, size.y);
        return;
    }
    reportProgress(progress, 0.4f, step, stepCount);
    reportProgress(progress, 0.5f, step, stepCount);
    // All three glares are made before any plane changes, so a refusal leaves the image whole.
    ImageFloat glare[3];
    for (int i = 0; i < 3; ++i) {
        ImageFloat bright;
        if (!bright.assign(*planes[i]) || !bright.multiply(mask) ||
            !convolvePlane(glare[i], bright, bloomKernels.kernels[1], reduction, threads)) {
            logError(
                "Cannot compute bloom on %ux%u planes: out of memory or a transform "
                "refused; no bloom.",
                size.x, size.y);
            return;
        }
        if (i < 2) {
            reportProgress(progress, i == 0 ? 0.6f : 0.8f, step, stepCount);
            reportProgress(progress, i == 0 ? 0.7f : 0.9f, step, stepCount);
        }
    }
    // The glare comes on top of the unmasked planes, so a bright pixel keeps its full value and
    // the total light rises.
    for (int i = 0; i < 3; ++i) planes[i]->add(glare[i]);
    logInfo("  %s", timer.elapsedText().buf());
    reportProgress(progress, 1, step, stepCount);
}

}  // namespace qm::vessa
