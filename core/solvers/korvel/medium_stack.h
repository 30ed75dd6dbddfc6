#pragma once

#include "core/materials/medium_record.h"
#include "corelib/math_vectors.h"
#include "corelib/types.h"

namespace qm::vessa {

// The media a path is inside, by material priority. Starts all zero: no entry used.
struct MediumStack {
    static constexpr uint32 kEntries = 8;

    MediumRecord entries[kEntries];
    uint32 count;    // entries ever used
    uint8 current;   // the medium the path is in
    uint8 previous;  // the medium beyond the current one's surface
    const float* exitIndices;
    const Material* booleanMaterial;
    const Material* pendingMaterial;
};

struct LightMediumEntry {
    const Instance* instance;
    const Material* material;
    float indices[8];
    uint16 flags;  // as MediumRecord's, and 0x10 for an instance flagged 0x2000
    float extinction[8];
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
    int32 booleanId;  // -1 when none
};

}  // namespace qm::vessa
