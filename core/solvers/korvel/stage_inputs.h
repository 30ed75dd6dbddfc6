#pragma once

#include <atomic>

#include "core/image/half_float.h"
#include "core/sampling/halton_tables.h"
#include "core/sampling/wavelength_sets.h"
#include "core/vector2d.h"
#include "corelib/math_vectors.h"
#include "corelib/types.h"

namespace qm::vessa {
class Camera;
class Instance;
}  // namespace qm::vessa

namespace qm::vessa::korvel::cpu {

class SharedSampleRing;
struct KorvelStatistics;
struct PathRecord;

struct WarpPixel {
    uint32 x = 0, y = 0;
};

// How deep a path may go per kind of scattering event.
struct BounceLimits {
    uint8 diffuse = 0;
    uint8 glossy = 0;
    uint8 refraction = 0;
    uint8 scattering = 0;
    uint8 volumetric = 0;
};

// Phase 0 renders progressively by refinement pass; 1 to 4 are production's, 4 the adaptive
// one whose batches scale with the product of the two factors.
struct SamplingPhase {
    uint32 phase = 0;
    uint16 factors[2] = {1, 1};
};

// Where phase 0 copies a pixel's value in the current refinement pass: per pixel the first
// chain index in the low 32 bits, and chain entries {target pixel (low 32 bits), next index
// (high 32 bits)}; all ones ends.
struct CopyChains {
    static constexpr uint32 kEnd = 0xFFFFFFFFu;
    const uint64* firsts = nullptr;
    const uint64* entries = nullptr;
};

// What the camera and output stages read of the solver for one round of work: the render loop
// fills it before it wakes the render threads, which then only read it, apart from the sample
// counts that each thread raises for the pixels it hands out and the images the paths add to.
struct StageInputs {
    static constexpr uint32 kTagTableSize = 1u << 19;

    const Camera* camera = nullptr;
    // The volumetric instances the camera sits inside, the first the one its paths start in.
    const Instance* const* cameraMedia = nullptr;
    uint32 cameraMediaCount = 0;
    bool exposureCompensation = false;
    math::Vec3f cameraForward;

    SamplingPhase phase;
    uint32 targetSamples = 0;
    Vector2d<uint32>* sampleCounts = nullptr;  // 1x: samples handed out per pixel
    const uint32* pixelList = nullptr;         // the pixels still to sample (production)
    uint32 pixelListLength = 0;
    const uint8* noiseClasses = nullptr;  // per pixel, the class in bits 3 to 5
    const uint32* refinement = nullptr;   // per pixel: the refinement pass that renders it
    uint32 refinementStride = 0;
    uint32 refinementPass = 0;
    std::atomic<uint32> workCursor{0};
    uint32 workerCount = 1;
    math::Vec2u resolution;

    const WavelengthSet* wavelengthSets = nullptr;  // WavelengthSets::kCount entries
    const HaltonTables* halton = nullptr;
    float initialThroughput[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    const uint8* tagTable = nullptr;     // kTagTableSize entries
    const uint16* tagOffsets = nullptr;  // per pixel

    // The accumulation images: eight luminance batches and the denoiser's sums at 2x, the XYZ
    // image at 1x.
    float* luminance[8] = {};
    uint32 luminanceStride = 0;
    Vector2d<math::Vec3f>* xyz = nullptr;
    CopyChains copyChains;
    Vector2d<half3>* albedoSums = nullptr;
    Vector2d<half3>* normalSums = nullptr;
    // Set when the GPU merge takes the samples; null writes them straight into the images.
    SharedSampleRing* sharedSamples = nullptr;
    // The render's counters; null counts nothing.
    KorvelStatistics* statistics = nullptr;
};

}  // namespace qm::vessa::korvel::cpu
