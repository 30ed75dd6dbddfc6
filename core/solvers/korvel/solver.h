#pragma once

#include <xmmintrin.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <vector>

#include "core/geometry/ray_records.h"
#include "core/geometry/surface_hit.h"
#include "core/gpu/vulkan_context.h"
#include "core/image/image_float.h"
#include "core/image/image_float3.h"
#include "core/image/image_gen_state.h"
#include "core/sampling/halton_tables.h"
#include "core/sampling/wavelength_sets.h"
#include "core/solvers/korvel/adaptive_sampler.h"
#include "core/solvers/korvel/cell_grid.h"
#include "core/solvers/korvel/korvel_statistics.h"
#include "core/solvers/korvel/korvel_thread.h"
#include "core/solvers/korvel/korvel_vsi.h"
#include "core/solvers/korvel/pass_set.h"
#include "core/solvers/korvel/pixel_levels.h"
#include "core/solvers/korvel/production_state.h"
#include "core/solvers/korvel/profile_timers.h"
#include "core/solvers/korvel/solver_bases.h"
#include "core/solvers/korvel/stage_inputs.h"
#include "core/solvers/korvel/stage_loop.h"
#include "core/vector2d.h"
#include "corelib/string.h"
#include "corelib/types.h"
#include "corelib/vessa_vector.h"
#include "sdk/api/handle_vectors.h"
#include "sdk/api/node_handle.h"

namespace qm::vessa {
class Instance;
class Scene;
class SolverOld;
struct LightRecord;
}  // namespace qm::vessa

namespace qm::vessa::korvel::cpu {

using guiding::RegionPool;

// The accumulation of one Live Lights group.
struct LightGroupImages {
    ImageFloat luminance;  // 2x
    ImageFloat3 xyz;
    float multiplier = 1;
};

// What a render's preparation reads of the camera, the render world and the owner.
struct FrameSetup {
    math::Vec2u resolution;
    math::Vec2u regionBegin, regionSize;
    vessa_sdk::InputVector lightGroups;  // the active Live Lights groups, in order
    uint32 threadCount = 0;              // render threads; 0 for one per logical processor
};

// What the last preparation found changed, and so rebuilt.
struct PrepareChanges {
    bool passes = false;       // the extra passes
    bool images = false;       // the resolution's images, tables and sample image
    bool levels = false;       // the preview levels
    bool lightGroups = false;  // the Live Lights group images reallocated
    bool threads = false;      // the render threads restarted
};

// The main loop's progress estimate of an adaptive render.
struct AdaptiveProgress {
    uint32 pixelCount = 0;
    float inversePixelCount = 0;
    float threshold = 0;
    float timeLimit = 0;  // seconds
    float start = 0;
    float inverseSpan = 0;
    float highWater = 0;
    float progress = 0;
};

// The main CPU path tracer of one beauty pass. Its owner, the engine's main-solver adapter,
// builds it, stores itself as `owner` and runs `render` on a thread of its own for every render
// of the pass. The solver owns what a render needs beside the render world: the accumulation
// images, the render threads, the sample image, the extra passes, the sample budget, timers and
// statistics. Building one reads nothing from the scene and starts no thread.
class Solver final : public SolverPtCpu<Thread> {
public:
    Solver(bool interactive, vessa_sdk::Node settings, vessa_sdk::Node passNode);
    ~Solver() override;

    // What image generation makes: Final is the saved image, FinalFloat the same for 32-bit
    // float output.
    enum class GenerateMode : int32 { Preview = 0, Production = 2, Final = 3, FinalFloat = 4 };

    // Renders the pass on the owner's solver thread: settings, preparation, navigation and the
    // main loop until the sample target, the noise target, the time limit or a stop ends it,
    // then the final image and save; the owner is told the end. Without the path stages in the
    // build, or when the preparation fails, the render is refused with one error that reaches
    // the owner's observers, the owner marked failed and ended, and no render thread runs.
    void render() override;
    // The production loop: one iteration of the path stages on every render thread, then the
    // refresh, publication, progress, end tests and saves, until a stop or an abort.
    void mainLoop();
    // The preview levels, one image each, until the warm-up ends: false when a stop or an
    // abort came first (the render then ends without a final image).
    bool startNavigation();
    // The progress navigation reports: 0, and in IPR minus the iterations per second of the
    // IPR timer (negative infinity before it counted one).
    static float navigationProgress(bool interactive, const ProfileTimer& timer);
    // The combined luminance (and with Live Lights groups the group XYZ) from the batches or
    // groups, per pixel divided by its sample count. Only while the render threads wait.
    void mergeIlluminances(RegionPool& pool);
    // The display image from the accumulation: null images are the combined luminance and the
    // XYZ image. In energy converging also measures the image's energy.
    void generateImage(RegionPool& pool, const ImageFloat* luminance, const ImageFloat3* colour,
                       GenerateMode mode, bool denoiseImage);
    void generateImageDefault(RegionPool& pool, GenerateMode mode, bool denoiseImage);
    // The extra pass of `passNode` into the sample image's display buffers; false when the
    // render has no such pass.
    bool writePass(const vessa_sdk::Node& passNode, const String& colorSpace, Vsi& image);
    // Serves the owner's image-refresh and save requests. Called between iterations, once the
    // render threads have finished one and before they are woken again, so that no image is
    // read while they write it.
    void serviceImageRequests();
    // Sends the sample image's display buffers to the owner's observers under `name` (empty
    // for the beauty image), under the owner's image mutex.
    void publishImage(const String& name);

    // Reads the pass's and the settings' inputs into the members below; values outside their
    // ranges (not numbers included) are clamped.
    void readSettings();
    // Whether to denoise: in IPR the settings' "iprDenoise"; otherwise the pass's "denoiseImage",
    // "never" false, "atEachUpdate" true, and `fallback` for any other value ("atEnd"). Callers
    // pass false for intermediate images, true for saved and final ones.
    bool denoiseFlag(bool fallback) const;
    // The noise level to render to: 8 in IPR, else the pass's "targetNoise" clamped to 0 (below
    // 1) ... 10.
    int32 targetNoise() const;

    // Russian roulette: the probability that a path of `depth` vertices with these throughputs
    // goes on. A `hint` above 0.73 raises it towards 1; `scale` scales it below its cap.
    static float survivalProbability(const float (&throughput)[8], float hint, float scale,
                                     uint8 depth);
    // Power-heuristic weights of a light sample and of a BSDF sample that reached the same
    // light: a and b give the BSDF's density of the light sample; with kAreaDensity set the
    // record's densities are per unit area, the record's geometric term converts a BSDF density
    // to area measure, and its target is the point the BSDF sample left from.
    static float lightMisWeight(const PathVertex& record, float a, float b);
    static float bsdfMisWeight(const PathVertex& record, float pdf, const float3& point,
                               const float3& direction, const float3& normal);

    // The first render's set-up: the GPU context (tolerated to fail) and the wavelength sets.
    // False, logged, when the wavelength sets cannot be had.
    bool initOnce();
    // Starts the GPU context; whether it is ready. Logged in the developer log.
    bool initVulkan();
    // Brings the images, tables, preview levels, Live Lights groups and render threads in line
    // with the frame, rebuilding only what changed since the last preparation. False, with one
    // error naming what failed, when a table cannot be had; what depends on it is then rebuilt
    // by the next preparation.
    bool prepare(const FrameSetup& frame);
    // Runs one iteration of `job` on the render threads and returns when every thread has
    // finished it. The job runs for the life of the pool, ending each iteration with
    // Thread::waitForWork: the first iteration after the pool starts installs it, and later
    // ones only wake the threads (a new job is not taken until the pool restarts).
    bool runIteration(ThreadRegionPoolT<Thread>::Job job);
    // Fills `stages` for the next round of work from the phase, the images and the tables.
    void setStageRound();
    // Lends every render thread's pool its block of shading states, each as large as the
    // largest a material of the world needs. False, logged, without the memory.
    bool lendShadingStates();

    // The exposure of the camera's post effects: ND transmission x ISO / 100 / shutter.
    float exposure() const;

    // The statistics report, in developer mode only.
    void logStatistics() const { statistics.log(); }

    const bool ipr;
    vessa_sdk::Node settingsNode;
    AdaptiveSampler adaptiveSampler;
    WavelengthSets wavelengths;    // built by the first render
    ImageFloat batchLuminance[8];  // 2x: each sample's luminance goes into one of the eight
    ImageFloat3 xyz;               // accumulated CIE XYZ
    PreviewLevels previewLevels;
    CellGrid cellGrid;
    Vector<LightGroupImages> lightGroups;
    vessa_sdk::InputVector liveGroups;  // the active Live Lights groups of this render
    ImageFloat combinedLuminance;       // 2x, merged from the batches or the groups
    ImageFloat3 groupXyz;
    float cameraImportance[8] = {};
    float3 cameraDirection;
    float sensorTerm = 0;
    float lensArea = 0;
    float glossyIndirectClamp = 0;  // "clampGlossyInd" adjusted for the exposure
    ProfileTimers profile;
    float wavelengthFactors[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    float emitterPickProbability = 0;  // 1 / the emitter count, 0 without emitters
    float2 inverseResolution;
    std::atomic<uint32> iterationSamples{0};
    math::Vec2u regionBegin, regionEnd, regionSize;
    uint32 paddedRow = 0;  // 64 x ceil(width / 8)
    uint32 paddedPixelCount = 0;
    HaltonTables halton;
    gpu::VulkanContext vulkan;
    bool vulkanReady = false;
    bool initialised = false;
    uint32 lastThreadCount = 0;
    math::Vec2u lastResolution;
    math::Vec2u lastRegionBegin, lastRegionSize;
    uint32 lastGroupCount = 0;
    PrepareChanges changes;

    // ---- Settings ----
    float glossyClamp = 25;  // "clampGlossyInd": the clamp of glossy indirect light, > 1
    float causticSharpness = 0;
    int32 gpuPreference = 2;  // 0 "useGpu", 1 not, 2 not read yet
    BounceLimits bounces;
    bool rasterPreview = false;  // "devRaster"
    String alphaMode;
    uint32 previewMode = 0;  // 4 when the settings' "iprPreview" is not "off"

    float noiseThresholds[2] = {};  // of the target noise and the next
    uint32 sampleTarget = 0;        // samples per pixel at which production stops
    KorvelStatistics statistics;
    AdaptiveProgress progress;
    ProductionState production;
    ImageGenState imageGen;
    bool timeLimited = false;  // the owner ends the render at its time limit
    // The clock of the loop's own stopwatches (publication, progress, phases).
    Stopwatch::Clock clock = readPerformanceCounter;
    Vsi sampleImage{denoise};
    bool denoise = false;  // the current denoise decision, read by the sample image's hooks
    Passes::PassSet passes;
    // What the camera and output stages read, filled by the render loop for each round of work.
    StageInputs stages;
    // The engine's adapter that owns this solver, set right after construction.
    SolverOld* owner = nullptr;
    // The engine scene rendered, which the owner sets before a render; without one no camera
    // media are looked for.
    const Scene* world = nullptr;
    // The volumetric instances the camera sits in, found by each render.
    std::vector<const Instance*> cameraMedia;

    // ---- What the trace, miss and shade stages read beside the render world ----
    // The environment as light sampling draws it; null when the environment is not sampled.
    const LightRecord* environmentLight = nullptr;
    float causticClamp = 0;        // the largest luminance a caustic path may bring
    double sceneScale = 1;         // the world radius, for densities of escaped paths
    ImageFloat backgroundHits;     // 1x: camera rays that left the scene; empty when not counted
    bool causticLimiting = false;  // caustic paths keep the smoothness their clamp fades by

    // ---- What the direct-lighting stages write beside the sample ----
    // 1x: per pixel of a shadow catcher seen by the camera, the direct light D it would get
    // unshadowed, D times the share that reached it, and the sample count: a view of the first
    // shadow pass's storage, set for each round of work; empty without a shadow pass.
    ImageFloat3 shadowImage;

private:
    // A thread or group count no frame has, so that the next preparation rebuilds for it.
    static constexpr uint32 kNoCount = 0xFFFFFFFFu;

    bool prepareImages(math::Vec2u resolution);
    bool allocateVsi(math::Vec2u resolution);
    bool prepareLightGroups(const vessa_sdk::InputVector& groups, math::Vec2u resolution,
                            bool resolutionChanged);
    bool startRenderThreads(uint32 count, uint32 width);
    static void resetWork(Thread& thread, uint32 width);

    // The loop's parts: its set-up, the adaptive step and its end.
    bool startProduction();
    // The camera's direction, lens area, sensor term and importance, none without a world.
    void setCameraTerms();
    void adaptiveStep(float secondsLimit);
    // The settings' "displayImage" views of an adaptive render.
    void showDebugViews();
    // The Live Lights groups' multipliers as the host has them set now.
    void readGroupMultipliers();
    // With Live Lights groups, the navigation image's colours: each representative of the
    // current preview level and its pixels take the groups' weighted sum.
    void spreadLightGroups(RegionPool& pool);
    void finishRender(bool aborted);
    void saveOutput();
    bool floatOutput() const;  // the owner's pass saves 32-bit floats
    // Stops and publishes, on the owner, a render refused or failed before its loop.
    void refuse(const String& message);
    const Tonemapping* tonemapper() const;
    // The beauty pass of the settings, whose "samplesLimit" and "saveImage" the loop reads; the
    // solver's own pass without one.
    vessa_sdk::Node limitsNode() const;
    int64 saveImageSetting() const;

    ImageFloat m_giniImage;  // the debug views' Gini image, for the length of a loop
    ThreadRegionPoolT<Thread>::Job m_stageJob;  // the path stages' loop of this render
    bool m_threadsReady = false;                // every render thread has its slots
    bool m_jobInstalled = false;                // the render threads run their job
    // A unit of the shading block: malloc's alignment, and every byte of it data, so that the
    // block's resize zeroes all of it (std::max_align_t has padding that a resize leaves as the
    // memory held).
    struct alignas(std::max_align_t) ShadingUnit {
        std::byte bytes[alignof(std::max_align_t)];
    };
    std::vector<ShadingUnit> m_shadingBlock;  // the render threads' shading states
};

inline float Solver::survivalProbability(const float (&throughput)[8], float hint, float scale,
                                         uint8 depth) {
    if (depth <= 3) return 1.0f;
    // The largest throughput, four at a time. The maximum instructions give their second operand
    // when a component is not a number, so such a component, like one below 0, takes no part.
    const __m128 zero = _mm_setzero_ps();
    __m128 v = _mm_max_ps(_mm_max_ps(_mm_loadu_ps(throughput), zero),
                          _mm_max_ps(_mm_loadu_ps(throughput + 4), zero));
    v = _mm_max_ps(v, _mm_movehl_ps(v, v));
    v = _mm_max_ss(v, _mm_shuffle_ps(v, v, 1));
    const float largest = _mm_cvtss_f32(v);
    if (largest >= 1.0f) return 1.0f;
    if (largest < 1e-9f) return 0.0f;
    if (hint < 0.0f) return 1.0f;
    // Selects, not branches, from here: hints fall on either side of 0.73 at random from vertex
    // to vertex. At 0.73 or below (or not a number) t is 0, m stays the largest throughput and
    // the cap depends on the depth; above, m moves towards 1 and nothing caps it below 1.
    const __m128 one = _mm_set_ss(1.0f);
    const __m128 t = _mm_min_ss(_mm_max_ss(_mm_set_ss((hint - 0.73f) * 5.0000005f), zero), one);
    const __m128 m = _mm_add_ss(_mm_mul_ss(_mm_sub_ss(one, t), v), t);
    const __m128 raised = _mm_cmpgt_ss(_mm_set_ss(hint), _mm_set_ss(0.73f));
    const __m128 depthCap = _mm_set_ss(depth < 8 ? 0.99f : 0.95f);
    const __m128 cap = _mm_or_ps(_mm_and_ps(raised, one), _mm_andnot_ps(raised, depthCap));
    return _mm_cvtss_f32(
        _mm_min_ss(_mm_mul_ss(_mm_max_ss(m, _mm_set_ss(0.49f)), _mm_set_ss(scale)), cap));
}

inline float Solver::lightMisWeight(const PathVertex& record, float a, float b) {
    float x = a * b;
    if (record.flags & PathVertex::kAreaDensity) x *= record.geometricTerm;
    const float c = record.pdf;
    const float sum = x * x + c * c;
    return sum < 1e-24f ? 1.0f : c * c / sum;
}

inline float Solver::bsdfMisWeight(const PathVertex& record, float pdf, const float3& point,
                                   const float3& direction, const float3& normal) {
    if (record.flags & PathVertex::kAreaDensity) {
        const float3 d = point - record.target;
        const float squaredDistance = float3::dot(d, d);
        // At no distance the area density of the BSDF sample has no bound.
        if (!(squaredDistance > 0.0f)) return 1.0f;
        pdf = std::fabs(float3::dot(normal, direction)) / squaredDistance * pdf;
    }
    const float y = pdf * pdf;
    const float light = record.pdf;
    const float sum = light * light + y;
    return sum < 1e-24f ? 0.0f : y / sum;
}

}  // namespace qm::vessa::korvel::cpu
