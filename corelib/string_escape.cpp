// Backslash and hexadecimal escapes, comment removal for JSON with comments, and simple C
// identifiers.
#include <string>

#include "corelib/string.h"
#include "corelib/string_impl.h"

namespace qm {
namespace {

using impl::fromBytes;

bool isIdentifierStart(char c) {
    return String::isLetter(c) || c == '_';
}
bool isIdentifierByte(char c) {
    return isIdentifierStart(c) || String::isDigit(c);
}

bool isAsciiControl(unsigned char c) {
    return c < 0x20 || c == 0x7F;
}

// Copies a double-quoted literal starting at `i` (the opening quote) and returns the position
// after it. Line breaks become the two characters \n and other ASCII control bytes a space, so
// a JSON reader accepts the literal; a backslash keeps the byte after it inside the literal,
// which lets escaped quotes through; bytes of non-ASCII text are copied as they are.
uint64 copyLiteral(const char* s, uint64 n, uint64 i, std::string& out) {
    out += s[i++];
    while (i < n) {
        const char c = s[i];
        if (c == '"') {
            out += c;
            return i + 1;
        }
        if (c == '\r' || c == '\n') {
            out += "\\n";
            i += (c == '\r' && i + 1 < n && s[i + 1] == '\n') ? 2 : 1;
        } else if (c == '\\' && i + 1 < n && !isAsciiControl(s[i + 1])) {
            out.append(s + i, 2);
            i += 2;
        } else if (isAsciiControl(c)) {
            out += ' ';
            ++i;
        } else {
            // A run of plain bytes is copied whole.
            const uint64 start = i;
            while (++i < n && s[i] != '"' && s[i] != '\\' && !isAsciiControl(s[i])) {
            }
            out.append(s + start, i - start);
        }
    }
    return n;
}

}  // namespace

// ---- backslash escapes ----

String String::escape() const {
    std::string out;
    out.reserve(len() + 8);
    for (const char* p = buf(); *p; ++p) {
        if (*p == '"' || *p == '\\') out += '\\';
        out += *p;
    }
    return out.size() == len() ? *this : fromBytes(out);
}

String String::unescape() const {
    std::string out;
    out.reserve(len());
    const char* s = buf();
    for (uint64 i = 0, n = len(); i < n; ++i) {
        // An escaped backslash is consumed whole, so it never escapes the next character.
        if (s[i] == '\\' && i + 1 < n && (s[i + 1] == '\\' || s[i + 1] == '"')) ++i;
        out += s[i];
    }
    return out.size() == len() ? *this : fromBytes(out);
}

// ---- hexadecimal escapes ----

String String::escapeHex(bool nonPrintable, bool) const {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(len() + 8);
    for (const char* p = buf(); *p; ++p) {
        const auto b = static_cast<unsigned char>(*p);
        const bool special = b == '\n' || b == '\r' || b == '"' || b == '\\';
        if (special || (nonPrintable && (b < 0x20 || b > 0x7E))) {
            const char escaped[4] = {'\\', 'x', kDigits[b >> 4], kDigits[b & 15]};
            out.append(escaped, 4);
        } else {
            out += *p;
        }
    }
    return out.size() == len() ? *this : fromBytes(out);
}

String String::unescapeHex() const {
    std::string out;
    out.reserve(len());
    const char* s = buf();
    for (uint64 i = 0, n = len(); i < n; ++i) {
        if (s[i] != '\\' || i + 1 >= n || s[i + 1] != 'x') {
            out += s[i];
        } else if (i + 3 < n && isHexDigit(s[i + 2]) && isHexDigit(s[i + 3])) {
            const char b = char(toHexDigit(s[i + 2]) * 16 + toHexDigit(s[i + 3]));
            if (b == 0) break;  // a String ends at its first NUL
            out += b;
            i += 3;
        } else {
            out += 'X';  // the x and what follows are copied by the next rounds
        }
    }
    return fromBytes(out);
}

// ---- comments ----

String String::stripComments() const {
    const char* s = buf();
    const uint64 n = len();
    std::string out;
    out.reserve(n);
    for (uint64 i = 0; i < n;) {
        const char c = s[i];
        const char next = i + 1 < n ? s[i + 1] : 0;
        if (c == '"') {
            i = copyLiteral(s, n, i, out);
        } else if (c == '/' && next == '/') {
            while (i < n && s[i] != '\r' && s[i] != '\n') ++i;
        } else if (c == '/' && next == '*') {
            // The '*' that opens the comment may also close it: "/*/" is a whole comment.
            uint64 end = i + 1;
            while (end + 1 < n && !(s[end] == '*' && s[end + 1] == '/')) ++end;
            i = end + 1 < n ? end + 2 : n;
        } else {
            // Text up to the next quote or slash is copied whole.
            const uint64 start = i;
            while (++i < n && s[i] != '"' && s[i] != '/') {
            }
            out.append(s + start, i - start);
        }
    }
    return fromBytes(out);
}

// ---- simple C identifiers ----

bool String::isSimpleCID(const char* text) {
    if (!text || !isIdentifierStart(text[0])) return false;
    for (const char* p = text + 1; *p; ++p)
        if (!isIdentifierByte(*p)) return false;
    return true;
}

bool String::isSimpleCID() const {
    return isSimpleCID(buf());
}

String String::toSimpleCID(const String& fallback) const {
    if (isEmpty()) return fallback.isEmpty() ? String("unnamed") : fallback.toSimpleCID("unnamed");
    if (isSimpleCID()) return *this;
    std::string out;
    out.reserve(len() + 1);
    if (!isIdentifierStart(buf()[0])) out += '_';
    for (const char* p = buf(); *p; ++p) out += isIdentifierByte(*p) ? *p : '_';
    return fromBytes(out);
}

}  // namespace qm
