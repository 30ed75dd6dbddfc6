#pragma once

#include <algorithm>
#include <string_view>

#include "corelib/path.h"
#include "corelib/string.h"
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

// The parts of one line between blanks, as views into the line, each trimmed (so a carriage
// return at the line's end is gone). Only the first kKeptParts are kept; `count` tells how many
// there were, since the readers skip a line of the wrong count.
struct LineParts {
    static constexpr uint64 kKeptParts = 3;
    std::string_view parts[kKeptParts];
    uint64 count = 0;
};
LineParts blankSeparatedParts(std::string_view line);

// The text of `view`; the empty text for an empty view (a length of 0 would make the copy run to
// the next NUL).
inline String textOf(std::string_view view) {
    return view.empty() ? String() : String(view.data(), view.size());
}

// The number String::parse reads from `text`, false when it reads none. The plain decimals that
// tables are written in are read without a String and faster than the general reader, to the
// same bits.
bool parseDecimal(std::string_view text, double& out);

// Whether the first `n` parts all parse as decimal numbers (parseDecimal); the numbers go to
// `out` in order.
bool parseNumbers(const LineParts& line, uint64 n, double* out);

// Calls `visit` with every part of `text` between `separator`s, empty ones left out, in order; a
// large table is read without a text per part.
template <class Visit>
void forEachPart(std::string_view text, char separator, Visit&& visit) {
    // Parts are a few bytes long: a plain walk beats a library search per part.
    const char* const last = text.data() + text.size();
    for (const char* start = text.data(); start < last;) {
        const char* end = start;
        while (end < last && *end != separator) ++end;
        if (end > start) visit(std::string_view(start, size_t(end - start)));
        start = end + 1;
    }
}

// Calls `visit` with every line of `text` between line feeds, empty ones left out, in order.
// Lines may be long: the library's search finds their ends.
template <class Visit>
void forEachLine(const String& text, Visit&& visit) {
    const std::string_view all(text.buf(), text.len());
    for (size_t start = 0; start < all.size();) {
        const size_t end = std::min(all.find('\n', start), all.size());
        if (end > start) visit(all.substr(start, end - start));
        start = end + 1;
    }
}

}  // namespace qm::vessa_sdk::nodes
