// The records that pass between a solver and a material at one path vertex: the shading state a
// hit is set up in, the continuation a material samples, the light directions it evaluates (in
// single precision for the main solver, in double precision for the developer solver), and a
// shadow ray's query. Each holds the eight wavelengths of a path side by side.
#pragma once

#include <cstddef>

#include "core/geometry/frame.h"
#include "corelib/types.h"

namespace qm::vessa {

class Instance;
class PathEvalCtx;
class RandomManager;
struct WavelengthSet;

// The head of an entry of a path's list of media boundaries: the medium's refractive index at
// the path's eight wavelengths. The medium stack's records begin with it.
struct InterfaceRecord {
    float ior[8];
};

// A direction in the shading frame: x along the tangent, y along the bitangent, z along the
// normal.
inline float3 toLocal(const Frame& frame, const float3& v) {
    return {float3::dot(frame.tangent, v), float3::dot(frame.bitangent, v),
            float3::dot(frame.normal, v)};
}
inline double3 toLocal(const Frame& frame, const double3& v) {
    return {double3::dot(wide(frame.tangent), v), double3::dot(wide(frame.bitangent), v),
            double3::dot(wide(frame.normal), v)};
}
inline float3 toWorld(const Frame& frame, const float3& local) {
    return frame.tangent * local.x + frame.bitangent * local.y + frame.normal * local.z;
}

// One path vertex as a material sees it. The solver allocates the material's shadingRecordSize
// bytes for it: this header, then from kHeaderSize on the material's own per-hit record (a
// blend's holds its leaves' states). Every field is plain data, so the blend can lay its leaves'
// states out in its own block.
struct ShadingState {
    // The header's size in the record sizes materials add up; fields end before it.
    static constexpr uint32 kHeaderSize = 160;
    enum Flags : uint32 {
        kNoInsideRecord = 0x4,  // the solver passed no inside interface record
        kNormalBent = 0x8,      // normal mapping bent the normal toward the viewer
        kSubsurface = 0x10,     // the path continues into a random-walk medium below the surface
    };

    // The medium the path arrives in, and the one on the far side (the outside one when the
    // solver passes none).
    const InterfaceRecord* outsideInterface = nullptr;
    const InterfaceRecord* insideInterface = nullptr;
    Frame frame;
    float3 woLocal;  // the view direction in the frame
    PathEvalCtx* ctx = nullptr;
    void* solverData = nullptr;               // the solver's own
    const WavelengthSet* spectral = nullptr;  // null: the state was not set up
    float roughnessFloor = 0;                 // set by the solver
    float lobeBlend = 0;  // set by the solver; normal maps and bevels apply above 0
    float opacity = 1;    // the opacity at this hit
    uint32 flags = 0;     // Flags; 0x2 and 0x20 belong to the solver
    // The interior medium a BSDF set-up publishes: extinction and scattering spectra (null: none),
    // what the medium is (0 none, 1 a random walk, 2 a scattering layer, 3 a volume) and its phase
    // anisotropy.
    const float* interfaceSpectra[2] = {};
    float interfaceValue = 0;
    uint8 interfaceKind = 0;
    const Instance* lightInstance = nullptr;  // the instance of a light hit

    // The material's own per-hit record, after the header.
    template <class Record>
    Record& record() {
        return *reinterpret_cast<Record*>(reinterpret_cast<std::byte*>(this) + kHeaderSize);
    }
    template <class Record>
    const Record& record() const {
        return *reinterpret_cast<const Record*>(reinterpret_cast<const std::byte*>(this) +
                                                kHeaderSize);
    }
    // The state `offset` bytes into this one's block (a blend's leaf).
    ShadingState& stateAt(uint32 offset) {
        return *reinterpret_cast<ShadingState*>(reinterpret_cast<std::byte*>(this) + offset);
    }
    const ShadingState& stateAt(uint32 offset) const {
        return *reinterpret_cast<const ShadingState*>(reinterpret_cast<const std::byte*>(this) +
                                                      offset);
    }
};
static_assert(sizeof(ShadingState) <= ShadingState::kHeaderSize);

// A continuation drawn by sample().
struct BsdfSample {
    float pdf = 0;          // 0: no sample
    float weights[8] = {};  // value x cosine / pdf per wavelength
    float3 direction;       // in the shading frame
    // The interface record the path continues in when it crosses the surface; null when it stays
    // on the incoming side.
    const InterfaceRecord* continuation = nullptr;
    float smoothness = 0;  // 1 - the lobe's roughness; 0 diffuse; -1 a straight crossing
    uint8 lobe = 255;      // 255: no specific lobe
    ShadingState* state = nullptr;
};

// The values evaluate() appends for a light direction. An entry stands for the part of the
// surface its state's opacity gives: its value x cosine is pdf x weights x that opacity.
struct MaterialEvaluate {
    static constexpr uint32 kCapacity = 16;
    struct Entry {
        float pdf;
        float weights[8];  // value x cosine / pdf
        ShadingState* state;
        float smoothness;
    };

    // The next entry, counted; null once all are taken.
    Entry* append() {
        return numContributions < kCapacity ? &entries[numContributions++] : nullptr;
    }

    Entry entries[kCapacity];
    uint32 numContributions = 0;
};

// The developer solver's continuation: it fills the count (0), the two numbers and the sampler,
// and the material fills the one entry and counts it.
struct BsdfSampleOld {
    struct Entry {
        double forwardPdf;
        double reversePdf;
        float value[8];
        float weight[8];
        double3 direction;  // in the shading frame
        const InterfaceRecord* continuation;
        float smoothness;
        uint16 lobe;
        ShadingState* state;
    };

    Entry entry;
    uint32 count = 0;
    double random[2] = {};
    RandomManager* sampler = nullptr;
    // Sampling is refused unless woLocal z is at least 1e-6; the view cosine keeps its sign.
    bool frontViewOnly = false;
    bool listMode = false;  // a mode the blend does not support
};

// The developer solver's evaluation of a light direction.
struct MaterialEvaluateOld {
    static constexpr uint32 kCapacity = 16;
    struct Entry {
        double forwardPdf;
        double reversePdf;
        float value[8];
        float weight[8];
        ShadingState* state;
        uint64 tag;
    };

    Entry* append() { return count < kCapacity ? &entries[count++] : nullptr; }

    Entry entries[kCapacity];
    uint32 count = 0;
    bool signedView = false;  // the view cosine is used with its sign, not its absolute value
    bool listMode = false;    // a mode the blend does not support
};

// What a shadow ray asks of a surface it meets.
struct ShadowQuery {
    const Instance* instance = nullptr;
    const float2* uvs = nullptr;  // 16 channels at the point
    // The hit's interface records: the one the ray continues in is b when there is one, else a.
    const InterfaceRecord* recordA = nullptr;
    const InterfaceRecord* recordB = nullptr;
    float opacity = -1;  // the caller's opacity of the surface; negative when it has none
    // What a layered surface needs to weigh the ray through its layer: the path's wavelengths and
    // the ray's cosine to the shading normal (negative: none given).
    const WavelengthSet* spectral = nullptr;
    float cosine = -1;
};

}  // namespace qm::vessa
