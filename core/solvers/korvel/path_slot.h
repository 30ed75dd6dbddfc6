#pragma once

#include "core/camera/path_eval_ctx.h"
#include "core/geometry/embree.h"
#include "core/materials/shading_records.h"
#include "core/sampling/korvel_random_manager.h"
#include "core/sampling/wavelength_sets.h"
#include "core/solvers/korvel/light_sample.h"
#include "core/solvers/korvel/light_selection.h"
#include "core/solvers/korvel/medium_stack.h"
#include "corelib/math_vectors.h"
#include "corelib/types.h"

namespace qm::vessa {
class Instance;
class Material;
}  // namespace qm::vessa

namespace qm::vessa::korvel::cpu {

// One interface a path went through; the path stages' data follow the two words.
struct InterfaceRecord {
    static constexpr int32 kFree = -1;
    int32 id = kFree;
    uint32 flags = 0;
};

// Where the surface interaction put the current hit.
struct ShadingPoint {
    math::Vec3f position;
    math::Vec3f above, below;   // offset positions on either side of the surface
    math::Vec3f normal;         // for ray offsets, side tests and the rounded-edge tangent plane
    math::Vec3f shadingNormal;  // for the shadow-terminator correction
    uint32 normalSelector = 0;  // 1: stages asking for the selected normal take the second
};

// The scattering vertex before the current one, for multiple importance sampling.
struct PreviousVertex {
    math::Vec3f position;
    math::Vec3f normal;
    float pdf = 0;
    float smoothness = 0;
};

// The rounded-edge probe's running sums at the current hit.
struct RoundedEdgeSums {
    math::Vec3f normalSum;
    math::Vec3f tangentSum;
    uint8 batchesLeft = 0;
    uint8 batches = 0;
    uint8 tangentHits = 0;
};

// One of a render thread's paths in flight: its random numbers, the evaluation context and
// scattering sample of its current hit, its ray, where its sample goes, and the media it is
// inside. Everything a path stage keeps here starts at zero.
struct PathRecord {
    static constexpr uint32 kInterfaces = 8;
    enum Flags : uint16 {
        kRayTypeMask = 0x3,  // 0 camera, 1 diffuse or glossy, 2 specular reflection, 3 specular
                             // transmission
        kSingleWavelength = 0x8,
        kShadowTransmittance = 0x10,
    };

    KorvelRandomManager<256> random;
    BsdfSample scatter;
    PathEvalCtx evalCtx;
    const Instance* instance = nullptr;
    const Material* material = nullptr;      // null at a scattering point inside a medium
    const MediumRecord* interior = nullptr;  // the interior medium entry of the hit
    const WavelengthSet* wavelengths = nullptr;
    math::Vec3f* outputPixel = nullptr;
    float* outputWeight = nullptr;
    uint16 subPixelX = 0, subPixelY = 0;  // at twice the image resolution
    uint8 tag = 0;
    // Diffuse, glossy, transmission, volume and subsurface events so far.
    uint8 bounces[5] = {};
    RTCRayHit rayHit;
    RTCRayHit shadowRayHit;
    float throughput[8] = {};
    float exposureWeights[8] = {};
    float channelWeights[8] = {};  // for picking the free-flight channel
    RoundedEdgeSums roundedEdge;
    math::Vec3f xyz;  // accumulated radiance
    ShadingPoint point;
    PreviousVertex previous;
    math::Vec2f hitRandom;
    math::Vec2f raster;
    float pathSmoothness = 0;  // -1: no scattering yet
    float causticSmoothness = 0;
    float continuation = 0;  // the last continuation probability
    float travelled = 0;     // since the last scattering
    float freeFlight = 0;    // left before the next medium interaction
    uint16 flags = 0;
    uint8 previousMaterialFlags = 0;
    uint8 vertex = 0;  // 1 on the camera ray
    uint8 wavelengthIndex = 0;
    MediumStack media{};
    LightMediumStack lightMedia{};
    MediumHit mediumHit;  // the current hit as the medium stacks see it
    uint32 currentInterface = 0;
    InterfaceRecord interfaces[kInterfaces];
    // The media on either side of the current hit: the shading state points at them from the
    // shade stage to the material sampling that follows, so they live with the path.
    vessa::InterfaceRecord shadeOutside, shadeInside;
    float shadowTransmittance[8] = {};

    // ---- Direct light: the vertex's light samples and the material toward the one in use ----
    uint32 lightSampleInUse = 0;  // also the count of samples left to try below it
    LightSample lightSamples[kLightSamples];
    MaterialEvaluate lightEvaluation;
    // The medium the shadow ray runs through: its extinction when `shadowInMedium`.
    float shadowExtinction[8] = {};
    bool shadowInMedium = false;
    // ---- end of direct light ----

    math::Vec3f albedoSum;  // the denoiser's first-hit sums
    math::Vec3f normalSum;
    float auxWeight = 0;  // 1 on the camera ray

    // ---- The hit stage's ----
    math::Vec2f uvs[16];  // the current hit's UV channels, which the evaluation context points at

    // The sub-pixel as the sample output addresses it: x | y << 16.
    uint32 packedSubPixel() const { return uint32(subPixelX) | uint32(subPixelY) << 16; }
};

// A render thread's 512 path records in one zeroed block aligned to 32 bytes, built and released
// with the thread's pool.
class PathSlotBlock {
public:
    static constexpr uint32 kSlots = 512;

    PathSlotBlock() = default;
    PathSlotBlock(const PathSlotBlock&) = delete;
    PathSlotBlock& operator=(const PathSlotBlock&) = delete;
    ~PathSlotBlock() { release(); }

    // Releases any block, then builds a new one; false, with no block, when it cannot be had.
    bool create();
    void release();

    PathRecord* slots() const { return m_slots; }
    bool empty() const { return m_slots == nullptr; }

private:
    PathRecord* m_slots = nullptr;
};

}  // namespace qm::vessa::korvel::cpu
