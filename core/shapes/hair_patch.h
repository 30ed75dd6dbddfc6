#pragma once

#include "corelib/types.h"

namespace qm::vessa {

// What a patch is made from: the hair inputs of the "spheres" node as read, clamped and in scene
// units.
struct HairInputs {
    double sizeX = 0, sizeY = 0;
    uint64 hairs = 0;
    float length = 0, deviation = 0;
    float baseRadius = 0, tipRadius = 0;
    float inclination = 0;
    float curveBegin = 0, curveDuration = 0, curveRotation = 0;

    bool operator==(const HairInputs&) const = default;
};

// The number of hairs a patch is built with for the node's "hairs": at least 1, at most 20
// million (with a warning), so that seven spheres per hair stay far inside memory and 64 bits.
uint64 hairPatchHairs(uint64 requested);

}  // namespace qm::vessa
