#pragma once

#include "corelib/pcg_rng.h"

namespace qm::vessa {

// A PCG32 stream started from a raw state and increment rather than through the reference
// seeding. Procedural geometry draws from these fixed streams so that the same inputs give the
// same blades, points and hairs in every render.
struct PcgStream {
    uint64 state;
    uint64 increment;

    constexpr PcgRng start() const {
        PcgRng rng;
        rng.state = state;
        rng.inc = increment;
        return rng;
    }
};

// Where every random manager of a path starts (the path stages may re-seed it per camera
// sample), and the adaptive sampler's generator with it: the raw pair of the reference's static
// initialiser.
inline constexpr PcgStream kRandomManagerStream{0x853C49E6748FEA9BULL, 0xDA3E39CB94B95BDBULL};

// Points scattered over meshes and the hairs of a hair patch.
inline constexpr PcgStream kPlacementStream{0xEA1B84321029EE21ULL, 0xB47C73972972B7B7ULL};
// Grass: the bend direction, whether a root keeps its blade, and the blade's length.
inline constexpr PcgStream kGrassRotationStream{0x405FBE4A32603BE3ULL, 279296467};
inline constexpr PcgStream kGrassDensityStream{0x49559AD21820B96CULL, 279296469};
inline constexpr PcgStream kGrassLengthStream{0x524B7759FDE136F5ULL, 279296471};

}  // namespace qm::vessa
