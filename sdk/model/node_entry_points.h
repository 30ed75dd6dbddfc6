#pragma once

#include "sdk/api/interfaces/entry_points.h"

namespace qm::vessa_sdk::impl {

// The entry points one node type's library exports; null where it exports none.
struct NodeEntryPoints {
    NodeInitFn init = nullptr;
    NodePrepFn prep = nullptr;
    NodeEvalFn eval = nullptr;
    NodeModifyFn modify = nullptr;
    NodeChangedFn changed = nullptr;
    NodeFreeFn free = nullptr;
};

}  // namespace qm::vessa_sdk::impl
