// What the path stages read of the solver, set before every round of work so that the render
// threads only read it while they run.
#include <algorithm>
#include <cstddef>
#include <new>
#include <type_traits>

#include "core/camera/camera.h"
#include "core/engine/engine_scene.h"
#include "core/materials/shading_records.h"
#include "core/solvers/korvel/solver.h"
#include "core/world/material.h"
#include "corelib/log.h"

namespace qm::vessa::korvel::cpu {

namespace {

// Lent states are made anew over the old ones, which nothing needs to end first.
static_assert(std::is_trivially_destructible_v<ShadingState>);

uint32 largestShadingRecord(const Scene& world) {
    uint32 largest = ShadingState::kHeaderSize;
    const auto take = [&](const Material* material) {
        // A material not prepared has no size yet; none of its hits reaches the shade stage.
        if (material && material->shadingRecordSize != ~0u)
            largest = std::max(largest, material->shadingRecordSize);
    };
    for (const Material* material : world.materials) take(material);
    take(world.blackLambert.get());
    take(world.defaultLambert.get());
    take(world.booleanMaterial.get());
    take(world.shadowMaterial.get());
    return largest;
}

}  // namespace

bool Solver::lendShadingStates() {
    constexpr uint32 kAlign = sizeof(ShadingUnit);
    const uint32 size = world ? largestShadingRecord(*world) : ShadingState::kHeaderSize;
    const uint32 stride =
        (std::max(size, uint32(sizeof(ShadingState))) + kAlign - 1) / kAlign * kAlign;
    const uint32 threads = renderThreads.workerCount();
    const uint64 perThread = uint64(stride) * PathPool::kSlots / kAlign;
    const uint64 units = perThread * threads;
    if (m_shadingBlock.size() != units) {
        m_shadingBlock.clear();
        m_shadingBlock.shrink_to_fit();
        try {
            m_shadingBlock.resize(units);
        } catch (const std::bad_alloc&) {
            logError("Cannot prepare the render: no memory for the shading states of %u threads.",
                     threads);
            return false;
        }
    }
    for (uint32 i = 0; i < threads; ++i) {
        PathPool& pool = renderThreads.record(i).paths;
        std::byte* states = m_shadingBlock[perThread * i].bytes;
        // Each render's states start as default ones: the header fields no stage writes (the
        // roughness floor) keep their defaults instead of what the memory held.
        for (uint32 k = 0; k < PathPool::kSlots; ++k)
            new (states + uint64(k) * stride) ShadingState();
        pool.shadingStates = reinterpret_cast<ShadingState*>(states);
        pool.shadingStride = stride;
    }
    return true;
}

void Solver::setStageRound() {
    StageInputs& s = stages;
    s.camera = world ? world->currentCamera : nullptr;
    s.cameraMedia = cameraMedia.data();
    s.cameraMediaCount = uint32(cameraMedia.size());
    // The camera's own axis: the ray through the middle pixel leans by half a pixel on films
    // of even size, and every pixel's cosine would lean with it.
    const float3 forward = s.camera ? s.camera->direction() : cameraDirection;
    s.cameraForward = math::Vec3f(forward.x, forward.y, forward.z);
    // Every camera path starts with the camera's importance: lens area over film area, so that
    // the image depends on the aperture as a photograph does.
    std::copy_n(cameraImportance, 8, s.initialThroughput);
    s.resolution = lastResolution;
    s.workerCount = std::max(renderThreads.workerCount(), 1u);
    s.workCursor.store(0, std::memory_order_relaxed);
    s.wavelengthSets = wavelengths.data();
    s.halton = &halton;
    s.tagTable = adaptiveSampler.batchPermutations.data();
    s.tagOffsets = adaptiveSampler.pixelSeeds.data();
    for (uint32 i = 0; i < 8; ++i) s.luminance[i] = batchLuminance[i].data;
    s.luminanceStride = batchLuminance[0].width;
    s.xyz = &xyz;
    s.albedoSums = &sampleImage.albedoSums;
    s.normalSums = &sampleImage.normalSums;
    s.sampleCounts = &sampleImage.sampleCounts;
    s.targetSamples = sampleTarget;
    s.pixelList = adaptiveSampler.vPixelsAlive.data();
    s.pixelListLength = uint32(adaptiveSampler.vPixelsAlive.size());
    s.noiseClasses = adaptiveSampler.noise.levels.data;
    s.sharedSamples = nullptr;
    s.statistics = &statistics;
    // The shadow catcher's light goes straight into the shadow pass that shows it.
    shadowImage.free();
    if (!passes.shadow.empty()) {
        Vector2d<float3>& storage = static_cast<Passes::Shadow&>(*passes.shadow[0]).storage();
        shadowImage.wrap(storage.data, storage.size());
    }

    const uint32 level = production.iterationCount;
    if (production.state == ProductionState::kWarmUp) {
        // Each warm-up round renders one preview level and copies it to the pixels it stands for.
        s.phase.phase = 0;
        s.refinement = reinterpret_cast<const uint32*>(previewLevels.map.data);
        s.refinementStride = previewLevels.map.width;
        s.refinementPass = level;
        const PixelLevelList* list =
            level < PreviewLevels::kLevels ? &previewLevels.lists[level] : nullptr;
        const uint64* chains = list && !list->entries.empty()
                                   ? reinterpret_cast<const uint64*>(list->entries.data())
                                   : nullptr;
        s.copyChains = {chains, chains};
        return;
    }
    s.refinement = nullptr;
    s.copyChains = {};
    s.phase.phase = production.state == ProductionState::kNavigationSampling ? 1
                    : production.state == ProductionState::kConverging       ? 2
                                                                             : 4;
    s.phase.factors[0] = production.refinement[0];
    s.phase.factors[1] = production.refinement[1];
}

}  // namespace qm::vessa::korvel::cpu
