#pragma once

#include "corelib/export.h"

// Soft assertions: render code that finds a failed internal expectation records it with a
// message and goes on. The record is process-wide; a solver run clears it at its start and
// reports it once at its end when three or more were recorded.
namespace qm::vessa {

// Counts one assertion and keeps `text` in the first free of three message slots, or in the
// last-message slot once those are taken. Lock-free, for any render thread. Only the pointer is
// kept, so `text` must live for the rest of the process (a literal); null reads as empty.
QM_API void recordAssertion(const char* text);
// Clears the count, the four slots and the reported flag.
QM_API void resetAssertions();
// False while fewer than three were recorded. Otherwise true; the first call since the last
// reset logs one error line with the count and the four messages.
QM_API bool reportAssertions();

}  // namespace qm::vessa
