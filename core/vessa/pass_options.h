#pragma once

#include "core/solver/solver_options.h"
#include "corelib/string.h"
#include "sdk/api/node_handle.h"

namespace qm::vessa {

// The pass inputs that choose a beauty pass's solver.
struct PassChoice {
    String engineMode;
    String solver;
};
PassChoice readPassChoice(const vessa_sdk::Node& pass);

// Whether the pass is a beauty pass (its type or a type derived from it).
bool isBeautyPass(const vessa_sdk::Node& pass);

// The options of a beauty pass, in the order they are applied; a later option of the same key
// replaces an earlier one.
SolverOptions beautyPassOptions(const vessa_sdk::Node& pass);

}  // namespace qm::vessa
