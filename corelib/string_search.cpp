// Searching, slicing, removal, replacement and trimming of qm::String.
#include <cstring>
#include <string>

#include "corelib/string.h"
#include "corelib/string_impl.h"

namespace qm {
namespace {

inline bool sameByte(char a, char b, bool ignoreCase) {
    return ignoreCase ? String::toLower(a) == String::toLower(b) : a == b;
}

inline bool matchesAt(const char* text, const String& needle, bool ignoreCase) {
    const char* n = needle.buf();
    for (uint64 i = 0, count = needle.len(); i < count; ++i)
        if (!sameByte(text[i], n[i], ignoreCase)) return false;
    return true;
}

inline bool inSet(const String& set, char c) {
    return c && std::memchr(set.buf(), c, set.len());
}

}  // namespace

String String::span(uint64 start, uint64 count) const {
    if (start == 0 && count == len()) return *this;
    return String(impl::String::create(buf() + start, count));
}

// ---- searching ----

int String::find(char c, bool ignoreCase, uint64 start) const {
    const char* text = buf();
    for (uint64 i = start, n = len(); c && i < n; ++i)
        if (sameByte(text[i], c, ignoreCase)) return int(i);
    return -1;
}

int String::find(const String& s, bool ignoreCase, uint64 start) const {
    const uint64 n = len(), m = s.len();
    if (m == 0 || m > n || start > n - m) return -1;
    const char* text = buf();
    if (ignoreCase) {
        for (uint64 i = start; i <= n - m; ++i)
            if (matchesAt(text + i, s, true)) return int(i);
        return -1;
    }
    // Exact: jump from one occurrence of the first byte to the next.
    const char first = s.buf()[0];
    const char* last = text + (n - m);
    for (const char* p = text + start; p <= last; ++p) {
        p = static_cast<const char*>(std::memchr(p, first, last - p + 1));
        if (!p) return -1;
        if (std::memcmp(p + 1, s.buf() + 1, m - 1) == 0) return int(p - text);
    }
    return -1;
}

int String::rfind(char c, bool ignoreCase, uint64 skip) const {
    const uint64 n = len();
    if (!c || skip >= n) return -1;
    const char* text = buf();
    for (uint64 i = n - skip; i-- > 0;)
        if (sameByte(text[i], c, ignoreCase)) return int(i);
    return -1;
}

int String::rfind(const String& s, bool ignoreCase, uint64 skip) const {
    const uint64 n = len(), m = s.len();
    if (n == 0 || m == 0 || m + skip > n) return -1;
    if (m == 1) return rfind(s[0], ignoreCase, skip);
    const char* text = buf();
    for (uint64 i = n - m - skip + 1; i-- > 0;)
        if (matchesAt(text + i, s, ignoreCase)) return int(i);
    return -1;
}

bool String::endsWith(const String& s, bool ignoreCase) const {
    if (s.len() > len()) return false;
    const int at = rfind(s, ignoreCase, 0);
    return at != -1 && uint64(at) == len() - s.len();
}

// ---- slicing ----

String String::left(uint64 n) const {
    return span(0, n < len() ? n : len());
}

String String::right(uint64 n) const {
    const uint64 count = n < len() ? n : len();
    return span(len() - count, count);
}

String String::substring(uint64 start, uint64 count) const {
    if (start > len()) start = len();
    const uint64 rest = len() - start;
    return span(start, count < rest ? count : rest);
}

String String::fromFirst(char c, bool include) const {
    const int at = find(c, false, 0);
    return at < 0 ? String() : substring(include ? at : at + 1);
}

String String::fromLast(char c, bool include) const {
    const int at = rfind(c, false, 0);
    return at < 0 ? String() : substring(include ? at : at + 1);
}

String String::toFirst(char c, bool include) const {
    const int at = find(c, false, 0);
    return at < 0 ? String() : left(include ? at + 1 : at);
}

String String::toLast(char c, bool include) const {
    const int at = rfind(c, false, 0);
    return at < 0 ? String() : left(include ? at + 1 : at);
}

// ---- removal and replacement ----

String String::removeAny(const String& chars, bool ignoreCase) const {
    if (chars.isEmpty()) return *this;
    std::string kept;
    kept.reserve(len());
    for (const char* p = buf(); *p; ++p)
        if (chars.find(*p, ignoreCase, 0) == -1) kept += *p;
    return kept.size() == len() ? *this : String(impl::String::create(kept.data(), kept.size()));
}

String String::removeFirst(const String& s, bool ignoreCase) const {
    const int at = find(s, ignoreCase, 0);
    return at < 0 ? *this : left(at) + substring(at + s.len());
}

String String::removeLast(const String& s, bool ignoreCase) const {
    const int at = rfind(s, ignoreCase, 0);
    return at < 0 ? *this : left(at) + substring(at + s.len());
}

String String::replace(char from, char to, bool /*repeat*/, bool ignoreCase) const {
    // One pass replaces every occurrence, so repeating changes nothing for single bytes.
    std::string out;
    out.reserve(len());
    for (const char* p = buf(); *p; ++p) {
        if (!sameByte(*p, from, ignoreCase))
            out += *p;
        else if (to)
            out += to;
    }
    return String(impl::String::create(out.data(), out.size()));
}

String String::replace(const String& from, const String& to, bool repeat, bool ignoreCase) const {
    if (isEmpty()) return String();
    if (from.isEmpty() || len() < from.len() || from == to) return *this;

    // One pass: matches never overlap, and replaced text is not searched again.
    auto pass = [&](const String& text, bool& found) {
        found = false;
        std::string out;
        uint64 position = 0;
        for (int at; (at = text.find(from, ignoreCase, position)) != -1;) {
            found = true;
            out.append(text.buf() + position, at - position);
            out.append(to.buf(), to.len());
            position = at + from.len();
        }
        if (!found) return text;
        out.append(text.buf() + position, text.len() - position);
        return String(impl::String::create(out.data(), out.size()));
    };

    bool found = false;
    String result = pass(*this, found);
    // Repeating would never end when the replacement contains what it replaces.
    if (!repeat || to.contains(from, ignoreCase)) return result;
    while (found) result = pass(result, found);
    return result;
}

// ---- trimming ----

String String::trim(bool start, bool end) const {
    uint64 first = 0, last = len();
    impl::trimWhitespace(buf(), first, last, start, end);
    return span(first, last - first);
}

String String::trimBytes(const String& startSet, const String& endSet) const {
    const char* text = buf();
    uint64 first = 0, last = len();
    while (first < last && inSet(startSet, text[first])) ++first;
    while (last > first && inSet(endSet, text[last - 1])) --last;
    return span(first, last - first);
}

String String::trimChars(const String& startSet, const String& endSet) const {
    return trimBytes(startSet, endSet.isEmpty() ? startSet : endSet);
}

String String::trimCharsStart(const String& chars) const {
    return trimBytes(chars, String());
}

String String::trimCharsEnd(const String& chars) const {
    return trimBytes(String(), chars);
}

}  // namespace qm
