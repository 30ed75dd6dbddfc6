#pragma once

#include <functional>

#include "corelib/types.h"

namespace qm::vessa {

// Runs body(begin, end) over [0, count) split into about one contiguous share per worker (a
// static schedule); returns when every share is done. The body must accept any split.
void staticLoop(uint64 count, const std::function<void(uint64 begin, uint64 end)>& body);

}  // namespace qm::vessa
