#pragma once

#include "corelib/path.h"
#include "corelib/string.h"
#include "corelib/string_vector.h"
#include "corelib/types.h"

// What the readers of optical-constant and spectrum text share: the file that holds the text,
// and the parts of one line.
namespace qm::vessa_sdk::nodes {

// No optical-constant or spectrum file comes near this size; a path naming a larger one is
// refused before anything is read, so a stray path cannot fill the memory.
inline constexpr uint64 kLargestSpectralTextFile = uint64(64) << 20;

// The whole text of the regular file at `path` (opened through its canonical form). False, with
// an empty text, when the path names no regular file (a folder, a device and a pipe are never
// opened), when the file cannot be opened or read, or when it is larger than
// kLargestSpectralTextFile. Logs nothing: the callers warn in their own words.
bool readSpectralTextFile(const qm::Path& path, String& text);

// The parts of `line` between blanks, each trimmed (so a carriage return at its end is gone).
StringVector blankSeparatedParts(const String& line);

// Whether every part parses as a decimal number; the numbers go to `out` in order.
bool parseNumbers(const StringVector& parts, double* out);

}  // namespace qm::vessa_sdk::nodes
