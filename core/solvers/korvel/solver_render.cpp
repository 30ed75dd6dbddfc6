// A render from start to end: the set-up, the production loop that wakes the render threads
// once per iteration, and the end with its final image and save.
#include <algorithm>
#include <cmath>

#include "core/camera/camera.h"
#include "core/engine/engine_scene.h"
#include "core/engine/floating_point.h"
#include "core/image/camera_readers.h"
#include "core/solver/solver_old.h"
#include "core/solvers/korvel/camera_media.h"
#include "core/solvers/korvel/loop_targets.h"
#include "core/solvers/korvel/partition_wait.h"
#include "core/solvers/korvel/solver.h"
#include "corelib/dev_switches.h"
#include "corelib/log.h"
#include "corelib/log_dev.h"
#include "corelib/thread_settings.h"
#include "sdk/api/input_handle.h"
#include "sdk/colour/image_io.h"

namespace qm::vessa::korvel::cpu {

namespace {

constexpr float kPublicationSeconds = 0.25f;
constexpr uint16 kRefinementCeiling = 4096;

}  // namespace

float Solver::exposure() const {
    const float shutter = std::max(cameraShutter(imageGen), 1e-6f);
    return imageGen.ndTransmission() * (cameraIso(imageGen) * 0.01f / shutter);
}

const Tonemapping* Solver::tonemapper() const {
    return owner && owner->camera ? owner->camera->sensor().activeTonemapper : nullptr;
}

vessa_sdk::Node Solver::limitsNode() const {
    const vessa_sdk::Node beauty = settingsNode.input("beautyPass").asNode(false);
    return beauty ? beauty : pass;
}

int64 Solver::saveImageSetting() const {
    const vessa_sdk::Node limits = limitsNode();
    return limits.hasInput("saveImage") ? limits.input("saveImage").asInt(false) : 0;
}

void Solver::refuse(const String& message) {
    logError("%s", message.buf());
    owner->failed = true;
    owner->notifyError(message);
    owner->notifyEnd();
}

void Solver::render() {
    const String name = pass.name();
    if (!owner) {
        logError("Cannot render pass '%s': the main solver has no owner.", name.buf());
        return;
    }
    readSettings();
    // Refused before any thread starts, so that nothing renders as something else.
    const StageLoop loop = korvelStageLoop();
    if (!loop)
        return refuse(String("Cannot render: the path stages are not available in this build."));
    CameraView* camera = owner->camera;
    if (!camera || !camera->sensor().activeTonemapper)
        return refuse(String::format("Cannot render pass '%s': the camera has no %s.", name.buf(),
                                     camera ? "tone mapping" : "view"));
    if (!initialised && !initOnce())
        return refuse(String::format("Cannot render pass '%s': the wavelength sets cannot be had.",
                                     name.buf()));
    FrameSetup frame;
    frame.resolution = camera->resolution();
    const math::RegionT<unsigned> region = camera->renderRegion();
    frame.regionBegin = region.offset;
    frame.regionSize = region.size;
    frame.threadCount = owner->threadCount;
    liveGroups = world ? liveLightGroups(world->lights) : vessa_sdk::InputVector();
    frame.lightGroups = liveGroups;
    // The preparation has logged what failed; the observers hear it once.
    if (!prepare(frame) || !lendShadingStates())
        return refuse(String::format("Cannot render pass '%s': the render could not be prepared.",
                                     name.buf()));
    denoise = denoiseFlag(false);
    cameraMedia.clear();
    float3 origin, direction;
    if (world && world->currentCamera && cameraCentreRay(*world->currentCamera, origin, direction))
        findCameraMedia(*world, origin, direction, cameraMedia);
    m_stageJob = [this, loop](Thread& thread) { loop(*this, thread); };
    const uint32 emitters = world ? uint32(world->lights.sampledLights.size()) : 0;
    emitterPickProbability = emitters ? 1.0f / float(emitters) : 0.0f;
    environmentLight = world ? world->lights.environmentLight : nullptr;
    // The image dome's densities are by area on the world sphere its points stand on: escaped
    // paths convert their solid-angle densities with its radius.
    sceneScale = world && world->lights.radius > 0 ? world->lights.radius : 1.0;
    adaptiveSampler.stageValue = emitters;
    inverseResolution = {1.0f / float(frame.resolution.x), 1.0f / float(frame.resolution.y)};
    std::fill_n(wavelengthFactors, 8, 1.0f);
    statistics.reset();
    // An abort while the world still builds ends the render as any abort does, in its loop.
    if (world) waitForPartition(world->spacePartition, &owner->aborting);
    mainLoop();
    owner->notifyEnd();
}

void Solver::setCameraTerms() {
    const Camera* camera = world ? world->currentCamera : nullptr;
    float3 origin;
    if (!camera || !cameraCentreRay(*camera, origin, cameraDirection)) {
        lensArea = sensorTerm = 0;
        std::fill_n(cameraImportance, 8, 0.0f);
        return;
    }
    lensArea = float(camera->lensArea());
    // The rendered region's share of the film: the camera's ray density grows as the region
    // shrinks, and this term takes that back, so a crop reads as the same part of the full frame.
    sensorTerm = float(camera->sensorArea()) * camera->sensor().regionArea;
    const float importance = sensorTerm > 0 ? lensArea * 112800 / sensorTerm : 0.0f;
    std::fill_n(cameraImportance, 8, importance);
}

bool Solver::startProduction() {
    // Extra passes start over, sized for the render threads.
    for (Passes::Pass* extra : passes.all) {
        extra->reset();
        extra->resetRange(renderThreads.workerCount());
    }
    sampleImage.clear();
    const math::Vec2u resolution = lastResolution;
    if (!adaptiveSampler.init(resolution, regionBegin, regionSize, adaptiveSampler.stageValue, true,
                              true, true))
        return false;
    guiding::SensorNoise& tracker = adaptiveSampler.noise;
    tracker.maxSamples = sampleTarget;
    tracker.targetLevel = uint32(targetNoise());
    tracker.levelThreshold = tracker.thresholds[tracker.targetLevel];
    std::fill_n(xyz.data, xyz.count, math::Vec3f(0.0f, 0.0f, 0.0f));
    for (ImageFloat& batch : batchLuminance) batch.fill(0.0f);
    cellGrid.resetCells();
    return true;
}

void Solver::mainLoop() {
    // The display conversion's module loads on its first use: a third of a second of dynamic
    // linking, taken before the render's clocks start so that a time limit is spent sampling.
    vessa_sdk::impl::imageIo();
    imageGen.setScene(owner->scene);
    imageGen.readPostEffects();
    setFlushDenormals(true);
    setThreadPriorityBelowNormal();
    if (settingsNode.hasInput("priority") &&
        settingsNode.input("priority").asString(false) == "high")
        preventSystemSleep();
    timeLimited = !ipr && owner->stopsAtTime();

    setCameraTerms();
    const float shutter = std::max(cameraShutter(imageGen), 1e-6f);
    const float clamp = glossyClamp / (imageGen.ndTransmission() * 0.01f / shutter);
    // A clamp that is not a number, or at most 1e-24, is the tightest.
    glossyIndirectClamp = clamp > 1e-24f ? std::min(clamp, 1e24f) : 1e-24f;
    causticClamp = glossyIndirectClamp;
    causticLimiting = causticSharpness > 0;
    const vessa_sdk::Node limits = limitsNode();
    const char* const kSamplesLimit = "samplesLimit";
    sampleTarget = sampleTargetOf(
        limits.hasInput(kSamplesLimit) ? limits.input(kSamplesLimit).asReal(true) : 0.0,
        targetNoise());
    const int32 level = targetNoise();
    noiseThresholds[0] = guiding::SensorNoise::threshold(uint32(level));
    noiseThresholds[1] = guiding::SensorNoise::threshold(uint32(level + 1));
    const double saveSeconds = saveIntervalOf(saveImageSetting());

    owner->renderTimer.restart();
    owner->imageSaveTimer.restart();
    owner->vsiSaveTimer.restart();
    production.stopwatch = Stopwatch(false, clock);
    production.reset(0);
    if (!startNavigation()) return;
    RegionPool& pool = sampleImage.pool();
    logDevInfo("renderThreadPool.numThreads()    => %u", renderThreads.activeCount());
    logDevInfo("renderThreadPool.numMaxThreads() => %u", renderThreads.workerCount());
    if (!startProduction()) {
        // Logged by the sample budget; without it no pixel could be told apart.
        owner->failed = true;
        owner->notifyError(String::format(
            "Cannot render pass '%s': the sample budget cannot be had.", pass.name().buf()));
        return;
    }

    const uint32 pixels = regionSize.x * regionSize.y;
    progress = {};
    progress.pixelCount = pixels;
    progress.inversePixelCount = pixels ? 1.0f / float(pixels) : 0.0f;
    progress.threshold = noiseThresholds[0];
    progress.timeLimit = timeLimitOf(timeLimited, owner->settings.renderSeconds);

    Stopwatch publication(true, clock), speed(true, clock), progressClock(true, clock),
        debugViews(true, clock);
    if (!m_giniImage.createZero(lastResolution))
        logError("Cannot show the Gini debug view: no memory for its image.");
    for (;;) {
        iterationSamples = 0;
        if (!runIteration(m_stageJob)) {
            // Logged by the render threads; no image of a half-done iteration is made.
            owner->failed = true;
            return;
        }
        serviceImageRequests();
        if (!owner->aborting) {
            production.step();
            if (production.shouldRefresh()) {
                const bool publish = publication.seconds() > kPublicationSeconds;
                for (Passes::Pass* extra : passes.all)
                    if (publish && writePass(extra->node, owner->colorSpace(), sampleImage))
                        publishImage(extra->node.name());
                mergeIlluminances(pool);
                generateImageDefault(pool,
                                     production.state > ProductionState::kConverging
                                         ? GenerateMode::Production
                                         : GenerateMode::Preview,
                                     denoiseFlag(false));
                if (publish) {
                    publishImage(String());
                    publication.restart();
                }
            }
        }
        bool progressDue = false;
        if (production.state == ProductionState::kAdaptive) {
            speed.stop();
            adaptiveStep(progress.timeLimit);
            progressDue = progressClock.seconds() > kPublicationSeconds;
            if (progressDue) progressClock.restart();
            if (debugViews.seconds() > kPublicationSeconds) {
                showDebugViews();
                debugViews.restart();
            }
        } else if (production.samplesPerPixel >= sampleTarget ||
                   (timeLimited && owner->renderTimer.seconds() >= progress.timeLimit)) {
            owner->stopping = true;
        }
        if (production.state == ProductionState::kAdaptive && production.iterationCount % 32 == 0 &&
            production.refinement[1] < kRefinementCeiling)
            ++production.refinement[1];
        if (owner->stopping || owner->aborting) break;

        if (speed.running()) {
            const double samples = double(pixels) * production.samplesPerPixel * 0.001;
            owner->showKorvelProgress(0, uint32(std::floor(samples / speed.seconds())), 0);
        } else if (progressDue) {
            owner->showKorvelProgress(progress.progress, 0, 0);
        }
        if (!ipr && saveSeconds > 0 && owner->imageSaveTimer.seconds() >= saveSeconds) {
            saveOutput();
            owner->imageSaveTimer.restart();
            owner->vsiSaveTimer.restart();
        }
    }
    finishRender(owner->aborting);
}

bool Solver::floatOutput() const {
    return owner->pass && owner->pass.hasInput("outputDepth") &&
           owner->pass.input("outputDepth").asUInt(true) == 32;
}

void Solver::saveOutput() {
    // Merged first, as at the end: the samples since the last refresh count too.
    mergeIlluminances(sampleImage.pool());
    generateImageDefault(sampleImage.pool(),
                         floatOutput() ? GenerateMode::FinalFloat : GenerateMode::Final,
                         denoiseFlag(true));
    owner->saveImage(true, nullptr, String(), String());
}

void Solver::finishRender(bool aborted) {
    owner->renderTimer.stop();
    if (!aborted) {
        owner->showKorvelProgress(2.0f, 0, 0);
        const bool saves = !ipr && saveImageSetting() >= 0;
        for (Passes::Pass* extra : passes.all) {
            if (!writePass(extra->node, owner->colorSpace(), sampleImage)) continue;
            publishImage(extra->node.name());
            if (saves) {
                const vessa_sdk::Input depth = extra->node.input("outputDepth");
                const vessa_sdk::Input space = extra->node.input("colorSpace");
                sampleImage.writeImages(extra->node, extra->outputPath,
                                        depth ? depth.asUInt(true) : 8,
                                        space ? space.asString(true) : String("sRGB"), nullptr);
            }
        }
        RegionPool& pool = sampleImage.pool();
        // The luminance is merged again: in the adaptive phase the loop merges it about once a
        // second, and the samples since would show in the colour but not in the luminance.
        mergeIlluminances(pool);
        generateImageDefault(pool, GenerateMode::Final, denoiseFlag(true));
        publishImage(String());
        if (saves) {
            // The published image is the display's; 32-bit files keep what it clamps.
            if (floatOutput())
                generateImageDefault(pool, GenerateMode::FinalFloat, denoiseFlag(true));
            owner->saveImage(true, nullptr, String(), String());
        }
        owner->showKorvelProgress(1.0f, 0, 0);
    } else if (progress.progress == 0) {
        owner->showKorvelProgress(owner->ended ? 1.0f : 3.0f, 0, 0);
    }
    if (isDevModeA())
        for (uint32 i = 0; i < renderThreads.workerCount(); ++i)
            if (const ProfileTimers* own = renderThreads.record(i).profile)
                mergeProfileTimers(profile, *own);
    logStatistics();
    m_giniImage.free();
}

}  // namespace qm::vessa::korvel::cpu
