/*
 * Decodes a text with utf8proc, one code point per next() call, and keeps the result as a number,
 * as UTF-8 and as UTF-16. Each successful call overwrites both buffers, so pointers from utf8()
 * and utf16() then show the new code point.
 */
#include "corelib/utf8_iterator.h"

#include <utf8proc.h>

namespace qm::impl {

uint64 Utf8Iterator::encode(uint32 codePoint, char* out) {
    // Surrogates are no code points: written as they are they would give bytes that no UTF-8
    // reader, isValidUtf8 included, accepts.
    if (codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        codePoint = kReplacement;
    return uint64(utf8proc_encode_char(utf8proc_int32_t(codePoint),
                                       reinterpret_cast<utf8proc_uint8_t*>(out)));
}

bool Utf8Iterator::next() {
    if (m_position >= m_length) return false;
    const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(m_text.buf()) + m_position;
    utf8proc_int32_t decoded = 0;
    const utf8proc_ssize_t used =
        utf8proc_iterate(bytes, utf8proc_ssize_t(m_length - m_position), &decoded);
    if (used > 0 && decoded >= 0) {
        m_codePoint = uint32(decoded);
        m_position += uint64(used);
    } else {
        // For the bytes C3 41 this gives U+FFFD for C3 alone, and the next call still reads "A".
        m_codePoint = kReplacement;
        m_position += 1;
    }

    m_utf8Length = encode(m_codePoint, m_utf8);
    // encode() writes at most 4 bytes, so the fifth is free for the terminator.
    m_utf8[m_utf8Length] = 0;

    if (m_codePoint < 0x10000) {
        m_utf16[0] = uint16(m_codePoint);
        // utf16Length() reads this zero as "one unit"; a previous pair must not linger here.
        m_utf16[1] = 0;
    } else {
        // U+1F600 has offset 0xF600, giving 0xD83D and 0xDE00.
        const uint32 offset = m_codePoint - 0x10000;
        m_utf16[0] = uint16(0xD800 + (offset >> 10));
        m_utf16[1] = uint16(0xDC00 + (offset & 0x3FF));
    }
    m_utf16[2] = 0;
    return true;
}

}  // namespace qm::impl
