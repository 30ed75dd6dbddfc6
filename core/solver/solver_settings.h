#pragma once

#include "corelib/string.h"
#include "corelib/types.h"
#include "sdk/api/node_handle.h"

namespace qm::vessa {

// One setting handed to a solver as text, built by the engine core from the pass's inputs.
struct SolverOption {
    vessa_sdk::Node node;
    String key;
    String value;
};

// The sample target and time estimate that mean "no limit" and "no estimate".
inline constexpr uint32 kNoLimit = 4294967295u;

// The part of a solver that options set.
struct SolverSettings {
    enum EndingMode : uint32 { EndNone = 0, EndAtLevel = 1, EndAtTime = 2, EndFirst = 3 };
    enum Caustics : uint32 {
        CausticsByComplexity = 0,
        CausticsAll = 1,
        CausticsOnlyDirect = 3,
        CausticsNone = 4
    };

    String outputPath;
    bool includeRenderInfo = false;
    bool keepOutputFiles = false;
    uint32 endingMode = EndAtLevel;
    uint32 caustics = CausticsAll;
    float causticsComplexity = 0.25f;
    uint32 bouncesDiffuse = 256;
    uint32 bouncesSpecular = 256;
    float renderSeconds = 300.0f;
    uint32 maxSamples = kNoLimit;
    uint32 devRenderId = 0;
    bool directionalGuiding = true;
    bool dlGuiding = true;
    bool daGuiding = true;
    bool rrGuiding = true;

    // Applies one option by its exact key; unknown keys are ignored, invalid ending modes and
    // caustics values are logged.
    void apply(const SolverOption& option);
};

}  // namespace qm::vessa
