/*
 * Spreads the light of three image planes the way the camera's aperture diffracts it.
 * applyDiffraction drives the work: it refreshes the grating image from the lens, has
 * initDiffraction turn the camera's lengths into an aperture map and the map into three kernels,
 * then convolves each plane with its own kernel. The steps share state through ImageGenState:
 * gratingImage feeds the map, diffractionKernels holds the result and diffractionReady tells
 * whether it may be used. A refusal along the way leaves the planes unchanged.
 */
#include "core/image/diffraction.h"

#include <algorithm>
#include <cmath>

#include "core/image/camera_inputs.h"
#include "core/image/camera_readers.h"
#include "core/image/effect_scale.h"
#include "core/image/image_gen_state.h"
#include "core/image/post_effect_progress.h"
#include "corelib/buf_ref.h"
#include "corelib/log.h"

namespace qm::vessa {

namespace {

constexpr uint32 kWavelengthCount = 32;
// Tied to the two constants below and to the 0.000345 mm span above 380 nm in
// makeDiffractionKernels; a change here must be made there too.
constexpr float kLongestWavelength = 0.000725f;  // mm
// Half the longest wavelength in mm, and 4096 times it.
constexpr double kHalfLongest = 0.0003625;
constexpr double kHalfLongestAt4096 = 1.4848;
// One doubling leads from the small map to the large one, so the loop in planApertureMap runs at
// most once.
constexpr uint32 kSmallMap = 4096, kLargeMap = 8192;
// The pattern must spread over a little more than the sensor.
constexpr double kLeastRatio = 1.01;
constexpr double kRadiansPerDegree = 0.017453292519943295;

bool positive(double value) {
    return std::isfinite(value) && value > 0;
}

}  // namespace

// For 50 mm at f/8 on a 36 mm sensor the diameter is 6.25, so 4096 texels give 50 * 1.4848 * 2 /
// 225 = 0.66. That is under 1.01, and doubling to 8192 gives 1.32.
bool planApertureMap(double focal, double diameter, double extent, ApertureMapPlan& plan) {
    if (!positive(focal) || !positive(diameter) || !positive(extent)) return false;
    uint32 v = kSmallMap;
    double w = focal * kHalfLongestAt4096 * 2 / (extent * diameter);
    while (w < kLeastRatio && v < kLargeMap) {
        v *= 2;
        w = 2 / (extent * diameter) * focal * v * kHalfLongest;
    }
    // Valid lengths can still overflow or underflow in the quotient, so the ratio is tested again
    // before the plan is written.
    if (!positive(w)) return false;
    plan.resolution = v;
    plan.ratio = w;
    // The floor applies to the size alone; ratio keeps its raw value. At f/2 the ratio is 0.33,
    // and the map spans 1.01 * 25 = 25.25 mm, still a little wider than the aperture.
    plan.size = 2 * std::max(w, kLeastRatio) * diameter / 2;
    return positive(plan.size);
}

float gratingTexel(const unsigned char (&rgb)[3]) {
    return float(unsigned(rgb[0]) + rgb[1] + rgb[2]) * 0.0013071897f;
}

// True with an empty gratingImage means the lens has no grating; false means its buffer could not
// be used, and the earlier image stays.
bool ImageGenState::loadGratingImage() {
    const vessa_sdk::Node node = gratingFilterNode(*this);
    if (!node) {
        // A lens without a grating no longer diffracts through one it had before.
        gratingRotation = 0;
        gratingImage.free();
        return true;
    }
    gratingRotation = finiteFloat(realOf(node["rotation"], 0, node) * kRadiansPerDegree);
    const BufRef buffer = node.output("outBuffer").asBuffer();
    if (!buffer.ptr || buffer.count == 0 || buffer.stride != 3) return false;
    // The buffer is taken as a square: 4096 elements give 64 a side, and 4100 also give 64, with
    // the last four unread.
    const uint64 side = uint64(std::floor(std::sqrt(double(buffer.count))));
    ImageFloat image;
    // The range test comes before the narrowing casts, which would otherwise cut a larger side
    // short.
    if (side == 0 || side > UINT32_MAX || !image.create({uint32(side), uint32(side)})) {
        logError("gratingFilter '%s': no memory for a grating image of %llu texels a side.",
                 node.name().buf(), static_cast<unsigned long long>(side));
        return false;
    }
    const auto* bytes = static_cast<const unsigned char*>(buffer.ptr) + buffer.offset;
    for (uint64 i = 0, n = side * side; i < n; ++i) {
        const unsigned char rgb[3] = {bytes[3 * i], bytes[3 * i + 1], bytes[3 * i + 2]};
        image.data[i] = gratingTexel(rgb);
    }
    // Filled in a local image and moved in last, so a failed allocation cannot damage the previous
    // grating.
    gratingImage = std::move(image);
    return true;
}

bool ImageGenState::initDiffraction(PostEffectProgress* progress, uint32 threads, uint32 step,
                                    uint32 stepCount, uint32 reduction) {
    gratingImage.writeDebugImage("dif.png", 255, true);
    reportProgress(progress, 0, step, stepCount);
    // Lengths are scaled by 1000 to the millimetres that planApertureMap and the wavelengths use.
    const double focal = double(lensFocalLength(*this)) * 1000;
    // An f-number of 0 makes this infinite or NaN, which planApertureMap refuses.
    const double diameter = focal / double(cameraFStop(*this));
    const float2 sensor = cameraSensorSize(*this);
    const double extent = double(std::max(sensor.x, sensor.y)) * 1000;
    const math::Vec2u resolution = imageResolution(*this);
    // Twice the longer image side lets the kernel reach from one edge to the opposite one in both
    // directions; 64 bits keep the doubling from wrapping.
    const uint64 kernelSize = 2 * uint64(std::max(resolution.x, resolution.y));
    // Rounded up, so a partial texel still counts: 8194 reduced by 4 gives 2049.
    const uint64 reducedKernel = (kernelSize + reduction - 1) / std::max(reduction, 1u);
    ApertureMapPlan plan;
    if (!planApertureMap(focal, diameter, extent, plan) || reducedKernel == 0 ||
        reducedKernel > kMaxEffectTransformSide) {
        logError(
            "Cannot compute diffraction: the camera needs a positive focal length, "
            "f-number, sensor size and resolution.");
        return false;
    }
    ImageFloat map;
    if (!makeApertureMap(map, gratingImage, 1.0f, float(diameter / 2), float(plan.size),
                         plan.resolution, threads)) {
        logError(
            "Cannot compute diffraction: no memory for an aperture map of %u texels a "
            "side.",
            plan.resolution);
        return false;
    }
    // A map that lets no light through has no pattern to normalise: makeDiffractionKernels divides
    // by the pattern's maximum.
    if (map.maxValue() < 1e-8f) return false;
    map.writeDebugImage("apMap.png", 255, true);
    reportProgress(progress, 0.15f, step, stepCount);
    reportProgress(progress, 0.2f, step, stepCount);
    return diffractionKernels.makeDiffractionKernels(map, uint32(reducedKernel), plan.resolution,
                                                     kWavelengthCount, kLongestWavelength,
                                                     float(extent), threads);
}

void ImageGenState::applyDiffraction(ImageFloat& plane0, ImageFloat& plane1, ImageFloat& plane2,
                                     PostEffectProgress* progress, uint32 threads, uint32 step,
                                     uint32 stepCount) {
    reportProgress(progress, 0, step, stepCount);
    if (apertureShape(*this) == ApertureShape::curved) {
        logWarning("Curved-blade aperture does not currently support diffraction.");
        return;
    }
    ImageFloat* const planes[3] = {&plane0, &plane1, &plane2};
    const math::Vec2u size = plane0.size();
    if (!usablePlanes(planes, "diffraction")) return;
    threads = std::max(threads, 1u);
    const math::Vec2u resolution = imageResolution(*this);
    // Same side as in initDiffraction before reduction, capped to fit 32 bits.
    const uint32 kernelSize =
        uint32(std::min<uint64>(2 * uint64(std::max(resolution.x, resolution.y)), UINT32_MAX));
    // One factor serves planes and kernel alike, chosen from the largest side of either, so both
    // are convolved at the same scale. Planes 4100 wide are reduced by 2.
    const uint32 reduction = effectReduction(std::max({size.x, size.y, kernelSize}));
    logInfo("Initialize diffraction data...");
    {
        const PhaseTimer timer;
        // Must come before initDiffraction, which draws the grating into the aperture map.
        loadGratingImage();
        diffractionReady = initDiffraction(progress, threads, step, stepCount, reduction);
        logInfo("  %s", timer.elapsedText().buf());
    }
    if (!diffractionReady) return;
    reportProgress(progress, 0.9f, step, stepCount);
    logInfo("Compute diffraction...");
    const PhaseTimer timer;
    if (reduction > 1)
        logInfo(
            "Diffraction on planes reduced %u times: %ux%u planes or %u-texel kernels are "
            "above the %u texels of a side it convolves whole.",
            reduction, size.x, size.y, kernelSize, kMaxEffectPlaneSide);
    // All three are convolved before any plane changes, so a refusal leaves the image whole.
    ImageFloat convolved[3];
    const float reported[3] = {0.93f, 0.96f, 0.99f};
    // Kernels 0, 1 and 2 are weighted for X, Y and Z, so the planes have to arrive in that order.
    for (int i = 0; i < 3; ++i) {
        if (!convolvePlane(convolved[i], *planes[i], diffractionKernels.kernels[i], reduction,
                           threads)) {
            logError(
                "Cannot compute diffraction on %ux%u planes: out of memory or a transform "
                "refused; no diffraction.",
                size.x, size.y);
            return;
        }
        reportProgress(progress, reported[i], step, stepCount);
    }
    for (int i = 0; i < 3; ++i) *planes[i] = std::move(convolved[i]);
    logInfo("  %s", timer.elapsedText().buf());
}

}  // namespace qm::vessa
