// One medium a main-solver path is inside: an entry of the path's medium stack, which the
// materials fill through interiorMedium and the path stages keep ordered by material priority.
#pragma once

#include "corelib/types.h"

namespace qm::vessa {

class Instance;
class Material;

struct MediumRecord {
    enum Flags : uint16 {
        kInUse = 0x1,
        kEntered = 0x2,          // entered through its surface: a real interface, its data valid
        kRemoveBoolean = 0x4,    // the instance is a "remove" boolean
        kSubtractBoolean = 0x8,  // the instance is a "subtract" or "cut" boolean
        kHasExtinction = 0x80,
        kHasScattering = 0x100,
        kRandomWalk = 0x200,  // the scattering comes from a random-walk subsurface lobe
    };

    const Instance* instance = nullptr;  // whose interior this is; null for the outside
    const Material* material = nullptr;  // null for the outside
    float indices[8] = {};               // refractive index at the path's eight wavelengths
    float extinction[8] = {};
    float scattering[8] = {};
    float albedo[8] = {};  // scattering / extinction; 0 where the extinction is at most 1e-24
    uint64 hitIds = 0;     // of the hit through which the medium was entered
    float anisotropy = 0;
    uint32 hitId2 = 0;
    uint16 flags = 0;

    // The albedo of the extinction and scattering held.
    void setAlbedo() {
        for (uint32 j = 0; j < 8; ++j)
            albedo[j] = extinction[j] > 1e-24f ? scattering[j] / extinction[j] : 0.0f;
    }
};

}  // namespace qm::vessa
