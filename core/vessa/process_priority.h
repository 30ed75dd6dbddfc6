#pragma once

#include "corelib/string.h"

namespace qm::vessa {

// The change of nice value a render priority level asks for: "low" +5, "normal" 0, "high" -5;
// any other text is low.
int niceChangeFor(const String& level);

// Sets the calling thread's nice value to the process's plus `change`, so the threads it starts
// inherit it. A refused change (raising needs privilege) is a developer-log line, not an error.
void applyNiceChange(int change);

// The calling thread's nice value.
int currentThreadNice();

}  // namespace qm::vessa
