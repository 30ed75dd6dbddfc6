#pragma once

#include "corelib/string.h"
#include "corelib/types.h"

namespace qm::impl {

// Walks a text one code point at a time. Well-formed UTF-8 gives its code points; every byte
// that cannot start a well-formed sequence gives one U+FFFD and is skipped alone, so the walk
// always ends and every conversion built on it treats broken text the same way.
class Utf8Iterator {
public:
    static constexpr uint32 kReplacement = 0xFFFD;

    explicit Utf8Iterator(const qm::String& text) : m_text(text), m_length(text.len()) {}

    // Moves to the next code point; false once the text is exhausted.
    bool next();

    uint32 codePoint() const { return m_codePoint; }
    // Byte offset of the code point after the current one.
    uint64 position() const { return m_position; }
    // The current code point encoded again (an invalid byte comes back as EF BF BD).
    const char* utf8() const { return m_utf8; }
    uint64 utf8Length() const { return m_utf8Length; }
    // The current code point in UTF-16: one unit, or a surrogate pair above U+FFFF.
    const uint16* utf16() const { return m_utf16; }
    uint64 utf16Length() const { return m_utf16[1] ? 2 : 1; }

    // Writes `codePoint` as UTF-8 into `out` (room for 4 bytes); surrogates (U+D800..U+DFFF)
    // and values above U+10FFFF are written as U+FFFD. Returns the number of bytes written.
    static uint64 encode(uint32 codePoint, char* out);

private:
    qm::String m_text;
    uint64 m_length = 0;
    uint64 m_position = 0;
    uint32 m_codePoint = 0;
    char m_utf8[5] = {};
    uint64 m_utf8Length = 0;
    uint16 m_utf16[3] = {};
};

}  // namespace qm::impl
