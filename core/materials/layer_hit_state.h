// What a layered hit of the developer solver's material decides once, right after its set-up:
// every random choice a path through the layer needs (which interface normal, whether the coat
// reflects, whether and where the slab scatters), kept in the shading state so that evaluation
// and sampling of the same hit agree on them.
#pragma once

#include "core/materials/layer_slab.h"
#include "core/materials/layer_stack_terms.h"
#include "core/materials/shading_records.h"

namespace qm::vessa {

// Directions are in the hit's shading frame; one inside the layer that heads for the lower
// interface is kept negated, so that its z is positive. Sample records are the developer
// solver's entries, their direction the continuation.
struct LayerHitState {
    using Sample = BsdfSampleOld::Entry;

    SlabAtHit slab;        // written by the shading set-up
    bool decided = false;  // the decisions below were drawn for this hit
    bool lowerSmoother = false;
    double3 viewRotated;  // into the first interface's anisotropy frame
    double3 firstNormal;
    Sample firstReflection, firstRefraction;
    float coatFresnel[8];  // 0 where the layer is skipped
    float coatProbability = 0;
    bool coatChosen = false;
    int32 firstStatus = 0;
    RandomBlock firstBlock;
    RandomBlock lightBlock;  // the coat's normal on the light's side, for evaluation
    float firstSmoothness = 1;

    // The one interior event of the slab, drawn by the phase function split at the plane.
    float eventWeight[8];
    float3 eventDirectionA;  // toward the substrate (z > 0 in the stored orientation)
    float3 eventDirectionB;  // back toward the coat
    float eventPdfA = 0, eventPdfB = 0;
    float eventSplit = 0;  // the share of direction B
    double eventPathWeight = 0;
    double3 eventDirection;
    float eventSlab[8];
    float eventFlag = 0;

    float layerTransmittance[8];
    float crossingWeight = 1;
    float eventUniform = 0;
    double eventUniform2 = 0;
    float crossingWeightA = 1, crossingWeightB = 1;
    double crossingLengthA = 0, crossingLengthB = 0;

    RandomBlock lowerBlock;
    double3 layerDirection;  // toward the second interface, in its anisotropy frame
    double3 secondNormal;
    Sample secondReflection, secondRefraction;
    float lowerFresnel[8];
    float lowerProbability = 0;
    bool lowerChosen = false;
    int32 secondStatus = 0;

    double3 eventExitDirection;
    double3 eventNormal;
    Sample eventReflection, eventRefraction;
    float eventFresnel[8];
    float eventProbability = 0;
    bool eventChosen = false;
    float secondSmoothness = 1;
};

}  // namespace qm::vessa
