// A render's preparation: the images, tables and levels of the resolution, the Live Lights
// groups and the render threads, each rebuilt only when what it depends on changed.
#include <algorithm>

#include "core/engine/engine_scene.h"
#include "core/sampling/digit_tables.h"
#include "core/solvers/korvel/halton_mapping.h"
#include "core/solvers/korvel/solver.h"
#include "corelib/dev_switches.h"
#include "corelib/log.h"
#include "corelib/log_dev.h"

namespace qm::vessa::korvel::cpu {

namespace {

// Where a seed's samples start in each pixel's sequence: a scattered number below 2^26, which
// moves the leading digits of both pixel dimensions and keeps the sample indices of the largest
// images within the precision of the radical inverse. The product's own seed, 0, starts at 0.
uint64 firstSampleOf(uint64 seed) {
    if (seed == 0) return 0;
    uint64 z = seed * 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    return (z ^ (z >> 27)) >> 38;
}

// Every image of the resolution is at most 2 x 2 sub-pixels a pixel: their counts must fit 32
// bits, as must the padded pixel count.
bool fitsTables(math::Vec2u resolution) {
    const uint64 pixels = uint64(resolution.x) * resolution.y;
    const uint64 padded = 64 * ((uint64(resolution.x) + 7) / 8) * ((uint64(resolution.y) + 7) / 8);
    return pixels != 0 && 4 * pixels <= 0xFFFFFFFFu && padded <= 0xFFFFFFFFu;
}

bool refused(const char* what) {
    logError("Cannot prepare the render: %s.", what);
    return false;
}

}  // namespace

bool Solver::initVulkan() {
    logDevInfo("Initializing Vulkan.");
    const bool ready = vulkan.start();
    if (ready)
        logDevInfo("Vulkan initialized correctly");
    else
        logDevError("Error initializing vulkan!");
    return ready;
}

bool Solver::initOnce() {
    // Nothing of a render depends on the GPU context: without it every image pass runs here.
    vulkanReady = initVulkan();
    const SpectralTable table(SpectralTable::kCie1964);
    initialised = wavelengths.build(table.cmf, uint32(samplerSeed()));
    return initialised;
}

bool Solver::prepare(const FrameSetup& frame) {
    changes = {};
    const math::Vec2u resolution = frame.resolution;
    if (!fitsTables(resolution)) {
        const String what =
            String::format("no tables for an image of %u x %u pixels", resolution.x, resolution.y);
        return refused(what.buf());
    }
    regionBegin = frame.regionBegin;
    regionSize = frame.regionSize;
    // A region reaching past 32-bit coordinates ends at the last one.
    regionEnd = {uint32(std::min<uint64>(uint64(regionBegin.x) + regionSize.x, 0xFFFFFFFFu)),
                 uint32(std::min<uint64>(uint64(regionBegin.y) + regionSize.y, 0xFFFFFFFFu))};
    paddedRow = 64 * ((resolution.x + 7) / 8);
    paddedPixelCount = paddedRow * ((resolution.y + 7) / 8);

    const vessa_sdk::Scene scene = pass.scene();
    const bool passesChanged = !passes.matches(scene);
    const bool alphaChanged = !(alphaMode == sampleImage.alphaMode());
    const bool resolutionChanged = !(resolution == lastResolution);
    const bool regionChanged = !(regionBegin == lastRegionBegin) || !(regionSize == lastRegionSize);
    const bool threadsChanged = frame.threadCount != lastThreadCount ||
                                renderThreads.workerCount() == 0 || renderThreads.stopping();
    lastResolution = resolution;
    lastRegionBegin = regionBegin;
    lastRegionSize = regionSize;

    if (passesChanged || alphaChanged || resolutionChanged) {
        changes.passes = true;
        // A pass without memory is left out and logged; the render goes on without it.
        passes.build(scene, resolution);
    }
    if ((alphaChanged || resolutionChanged) && !prepareImages(resolution)) {
        // Whatever was built is rebuilt by the next preparation.
        lastResolution = {0, 0};
        return false;
    }
    if (alphaChanged || resolutionChanged || regionChanged) {
        changes.levels = true;
        if (!previewLevels.build(resolution, regionBegin, regionEnd)) {
            lastResolution = {0, 0};
            return refused("no memory for the preview levels");
        }
    }
    if (!prepareLightGroups(frame.lightGroups, resolution, resolutionChanged)) {
        lastGroupCount = kNoCount;
        return refused("no memory for the Live Lights group images");
    }
    if (threadsChanged) {
        changes.threads = true;
        lastThreadCount = frame.threadCount;
        if (!startRenderThreads(frame.threadCount, resolution.x)) {
            lastThreadCount = kNoCount;
            return false;
        }
    } else if (resolutionChanged) {
        for (uint32 i = 0; i < renderThreads.workerCount(); ++i)
            resetWork(renderThreads.record(i), resolution.x);
    }
    return true;
}

bool Solver::prepareImages(math::Vec2u resolution) {
    changes.images = true;
    const math::Vec2u doubled{resolution.x * 2, resolution.y * 2};
    if (!cellGrid.resize(resolution)) return refused("no memory for the cell grid");
    cellGrid.resetCells();
    for (ImageFloat& batch : batchLuminance)
        if (!batch.create(doubled)) return refused("no memory for the batch luminance images");
    setHaltonMapping(halton, resolution.x, resolution.y);
    copyDigitPermutations(halton.digits, kDigitPermutationSeed + samplerSeed());
    halton.firstSample = firstSampleOf(samplerSeed());
    if (!combinedLuminance.create(doubled))
        return refused("no memory for the combined luminance image");
    if (!allocateVsi(resolution)) return refused("no memory for the sample image");
    if (!xyz.resize(resolution)) return refused("no memory for the XYZ image");
    // A render aborted before production clears them would show (and save) what the memory held.
    std::fill_n(xyz.data, xyz.count, math::Vec3f(0.0f, 0.0f, 0.0f));
    std::fill_n(sampleImage.sampleCounts.data, sampleImage.sampleCounts.count, 0u);
    return true;
}

bool Solver::allocateVsi(math::Vec2u resolution) {
    return sampleImage.allocate(resolution, alphaMode, nullptr, nullptr, nullptr) &&
           sampleImage.sampleCounts.resize(resolution);
}

bool Solver::prepareLightGroups(const vessa_sdk::InputVector& groups, math::Vec2u resolution,
                                bool resolutionChanged) {
    const uint32 count = uint32(groups.size());
    const bool countChanged = count != lastGroupCount;
    lastGroupCount = count;
    if (count == 0) {
        if (countChanged) {
            lightGroups.release();
            groupXyz.free();
        }
        return true;
    }
    if (countChanged || resolutionChanged) {
        changes.lightGroups = true;
        if (!lightGroups.create(count) || !groupXyz.resize(resolution)) return false;
        for (LightGroupImages& group : lightGroups)
            if (!group.luminance.create({resolution.x * 2, resolution.y * 2}) ||
                !group.xyz.resize(resolution))
                return false;
    }
    for (uint32 i = 0; i < count; ++i) {
        LightGroupImages& group = lightGroups[i];
        group.luminance.fill(0.0f);
        std::fill_n(group.xyz.data, group.xyz.elementCount(), math::Vec3f(0.0f, 0.0f, 0.0f));
        group.multiplier = liveLightGroupMultiplier(groups, int32(i));
    }
    return true;
}

}  // namespace qm::vessa::korvel::cpu
