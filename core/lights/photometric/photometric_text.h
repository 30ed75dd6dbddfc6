// The text of a photometric file as both readers see it: read whole up to a size limit, a UTF-8
// byte-order mark skipped, lines with a trailing carriage return dropped (files written on
// Windows read like any other), and leading numbers scanned from the C locale's spelling.
#pragma once

#include <string>
#include <string_view>

#include "corelib/string.h"
#include "corelib/types.h"

namespace qm::vessa {

// No measured luminaire comes near this; a larger file is refused before it is read.
inline constexpr uint64 kPhotometricFileLimit = 16ull << 20;
// Limits on the counts a file may state, checked before anything is allocated: no measured
// luminaire needs more angles or values.
inline constexpr int32 kPhotometricCountLimit = 10000;
inline constexpr int64 kPhotometricValueLimit = 2000000;

// Whether a count read from a file lies in [lowest, kPhotometricCountLimit].
inline bool photometricCountInRange(int32 count, int32 lowest) {
    return count >= lowest && count <= kPhotometricCountLimit;
}

class PhotometricText {
public:
    // False when the file cannot be opened or read, or is larger than the limit.
    bool read(const String& path);
    // The next line without its end; false at the end of the text.
    bool nextLine(std::string_view& line);
    // Everything after the lines read so far.
    std::string_view rest() const;

private:
    std::string m_text;
    size_t m_position = 0;
};

// Scans a finite single-precision number at the start of `text` after blanks (spaces, tabs, line
// ends) and moves `text` past it. A leading '+' is allowed; no number, or one that is not finite,
// is a failure and leaves `text` alone.
bool scanReal(std::string_view& text, float& value);
// A base-10 integer at the start of `text` after blanks, held to the 32-bit range.
bool scanInteger(std::string_view text, int32& value);

// A String of the text; String's own constructor reads a length of 0 as "up to a NUL".
inline String stringOf(std::string_view text) {
    return text.empty() ? String() : String(text.data(), text.size());
}

// An integer field from a number read as a float: truncated toward zero and held to the 32-bit
// range.
int32 truncatedInteger(float value);

}  // namespace qm::vessa
