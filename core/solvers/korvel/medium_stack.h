// The media a main-solver path is inside, ordered by material priority (the smaller value takes
// precedence), and the lighter copy of them a shadow path keeps. At a surface hit the stack tells
// a real interface from a surface of a lower-ranking object, and after a transmission it tracks
// which medium the path is now in. Plain fixed-size records that the path slot holds: no
// operation allocates, locks or logs.
#pragma once

#include <atomic>

#include "core/materials/medium_record.h"
#include "corelib/math_vectors.h"
#include "corelib/types.h"

namespace qm::vessa {

class PathEvalCtx;
struct ShadingState;
struct WavelengthSet;

// The path slot's view of the current hit, which the medium stacks read and write.
struct MediumHit {
    const Instance* instance = nullptr;
    // The material to shade the hit with; classifyHit may replace it.
    const Material* material = nullptr;
    // Set by classifyHit when the far side of a boolean cutter is a recorded medium.
    const MediumRecord* exitEntry = nullptr;
    uint64 hitIds = 0;
    uint32 hitId2 = 0;
    // The refractive indices of the interface the path continues in.
    const float* interfaceIndices = nullptr;
    uint32 interfaceFlags = 0;            // of the current interface record
    const ShadingState* state = nullptr;  // the hit's shading state, once set up
};

// What a transmission found inside the surface it crossed: spectra may be null.
struct MediumSource {
    const float* extinction = nullptr;
    const float* scattering = nullptr;
    float anisotropy = 0;
    uint8 kind = 0;  // 1: a random walk
};

struct MediumStack {
    static constexpr uint32 kEntries = 8;
    static constexpr uint8 kNone = 255;
    // The priority of an entry without a material: the outside.
    static constexpr int32 kOutsidePriority = 2147483647;
    // Priorities from here on are volumes, which a surface medium never hands its material to.
    static constexpr int32 kVolumePriority = 90000000;
    // An interface record whose flag word has this bit needs no light-stack crossing.
    static constexpr uint32 kCrossedInterface = 0x20;

    MediumRecord entries[kEntries];
    uint32 count;    // entries ever used
    uint8 current;   // the medium the path is in
    uint8 previous;  // the medium beyond the current one's surface
    const float* exitIndices;
    const Material* booleanMaterial;
    const Material* pendingMaterial;
    // Counts the media that found the stack full; may be null.
    std::atomic<uint64>* refusedEntries;

    // Empties the stack down to entry 0, the outside of index 1, which the path is in.
    void startOutside();
    // A free entry marked in use, or kNone when all are in use.
    uint8 allocate();
    // The in-use entry of the instance, or kNone.
    uint8 find(const Instance* instance) const;
    // The in-use entry but the outside and the current one of the smallest priority value (ties
    // to the higher index); 0 when there is none.
    uint8 nextPrevious() const;
    void setEntry(uint8 entry, const Instance* instance, const Material* material, uint64 hitIds,
                  uint32 hitId2, bool entered);
    // The path starts inside the instance.
    void enterCameraMedium(const Instance& instance, const WavelengthSet& wavelengths);
    // Whether the hit is a real interface; may change the hit's material and exit entry.
    bool classifyHit(MediumHit& hit);
    // Updates the stack after a transmission through the hit's surface.
    void crossSurface(const MediumHit& hit, const MediumSource& source);
};

struct LightMediumEntry {
    const Instance* instance;
    const Material* material;
    float indices[8];
    uint16 flags;  // as MediumRecord's, and kOwnMaterial for an instance with a material
    float extinction[8];

    static constexpr uint16 kOwnMaterial = 0x10;
};

// The interfaces a shadow path crosses, copied from its path's stack for every light path.
struct LightMediumStack {
    LightMediumEntry entries[MediumStack::kEntries];
    uint32 count;
    uint8 current;
    uint8 previous;
    const Instance* hitInstance;
    const Material* hitMaterial;
    const float* exitIndices;
    math::Vec3f refractionDir;
    float transmission;  // negative while only one refraction is recorded
    uint32 crossings;
    int32 booleanId;                      // -1 when none
    std::atomic<uint64>* refusedEntries;  // as the path's stack's

    // The path's media and hit; refractionDir, transmission, crossings and booleanId stay.
    void copyFrom(const MediumStack& stack, const MediumHit& hit, PathEvalCtx& ctx,
                  const WavelengthSet& wavelengths);
    uint8 allocate();
    uint8 find(const Instance* instance) const;
    uint8 nextPrevious() const;
    void setEntry(uint8 entry, const Instance* instance, const Material* material, bool entered);
    bool classifyHit(const Instance* instance, const Material* material,
                     const Material* booleanMaterial);
    // Crosses the header's surface along `direction` at the path's wavelength `wavelength`;
    // with `noQueries` the materials are not asked for indices or attenuation.
    bool crossSurface(PathEvalCtx& ctx, const WavelengthSet& wavelengths,
                      const math::Vec3f& direction, float scale, uint8 wavelength, bool noQueries);
    // A refraction from index `left` into index `entered` along `direction`.
    void recordRefraction(const math::Vec3f& direction, float left, float entered);
    // The share of light a thin transparent surface passes along `direction`.
    float transmissionFactor(const math::Vec3f& direction) const;
    // Tracks the boolean cutter the shadow path is inside; true when the instance is no boolean
    // and none is tracked.
    bool toggleBooleanId(const Instance& instance);
};

}  // namespace qm::vessa
