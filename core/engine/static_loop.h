#pragma once

#include <functional>

#include "corelib/types.h"

namespace qm::vessa {

// Runs body(begin, end) over [0, count) split into one contiguous share per hardware thread
// (a static schedule), the first share on the calling thread; returns when every share is done.
// Plain threads rather than the task scheduler, so ThreadSanitizer sees every hand-over.
void staticLoop(uint64 count, const std::function<void(uint64 begin, uint64 end)>& body);

}  // namespace qm::vessa
