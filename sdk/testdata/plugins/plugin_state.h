// What the test plug-ins record of the calls they receive, read and steered by the tests through
// the plug-in's export tstPluginState.
#pragma once

#include "corelib/math_types.h"

namespace qm::vessa_sdk::testing {

struct PluginState {
    int libInitCalls = 0;
    int libFreeCalls = 0;
    // What the next libInit returns, or whether it throws.
    int libInitResult = 0;
    bool libInitThrows = false;
    // Which Changed entry point ran last (1 the base's, 2 the child's) and how often.
    int lastChanged = 0;
    int changedCalls = 0;
    int initCalls = 0;
    int freeCalls = 0;
    int prepCalls = 0;
    // The value a new node's record takes; Eval fails for a negative one.
    double nextValue = 0.0;
    // What the 3D-texture node's outputs answer, and whether they fail.
    math::Vec2 resolution{0.0, 0.0};
    double aspect = 1.0;
    bool imageFails = false;
    // The UV pointer the last Eval saw.
    const void* seenUVs = nullptr;
    // What the 3D-texture node's last Eval read: its UV count and the first sets, up to 16.
    int seenUVCount = 0;
    math::Vec2f seenSets[16] = {};
};

using PluginStateFn = PluginState* (*)();

}  // namespace qm::vessa_sdk::testing
