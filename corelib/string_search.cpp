// Searching, slicing, removal, replacement and trimming of qm::String.
#include <cstring>

#include "corelib/string.h"
#include "corelib/string_impl.h"

namespace qm {
namespace {

// Both bytes are folded when case is ignored, so neither the text nor the needle has to be lowered
// beforehand.
inline bool sameByte(char a, char b, bool ignoreCase) {
    return ignoreCase ? String::toLower(a) == String::toLower(b) : a == b;
}

// There is no bounds check here: the caller must leave at least needle.len() bytes readable from
// `text`, which find and rfind do by stopping at the last start where the needle still fits.
inline bool matchesAt(const char* text, const String& needle, bool ignoreCase) {
    const char* n = needle.buf();
    for (uint64 i = 0, count = needle.len(); i < count; ++i)
        if (!sameByte(text[i], n[i], ignoreCase)) return false;
    return true;
}

// A zero byte is never a member, whatever the set holds, and an empty set has no members because
// memchr then looks at zero bytes.
inline bool inSet(const String& set, char c) {
    return c && std::memchr(set.buf(), c, set.len());
}

}  // namespace

// The range is not checked, so callers clamp `start` and `count` to the text first. A range that
// covers the whole text returns this String itself and builds no new block.
String String::span(uint64 start, uint64 count) const {
    if (start == 0 && count == len()) return *this;
    return String(impl::String::create(buf() + start, count));
}

// ---- searching ----

int64 String::find(char c, bool ignoreCase, uint64 start) const {
    const std::string_view bytes = impl::bytesOf(*this);
    const uint64 n = bytes.size();
    // Searching for the zero byte reports no match. Rejecting a start at or past the end also
    // covers the empty text and keeps `n - start` below from wrapping.
    if (!c || start >= n) return -1;
    const char* text = bytes.data();
    // A byte that is not a letter has a single form, so the fast memchr gives the right answer
    // even when case is ignored.
    if (!ignoreCase || !isLetter(c)) {
        const void* at = std::memchr(text + start, c, n - start);
        return at ? static_cast<const char*>(at) - text : -1;
    }
    for (uint64 i = start; i < n; ++i)
        if (sameByte(text[i], c, true)) return int64(i);
    return -1;
}

int64 String::find(const String& s, bool ignoreCase, uint64 start) const {
    const std::string_view bytes = impl::bytesOf(*this), needleBytes = impl::bytesOf(s);
    const uint64 n = bytes.size(), m = needleBytes.size();
    // The order matters: `m > n` has to be ruled out before `n - m` is computed, as the unsigned
    // difference would wrap. For "bc" in "abc" the last possible start is 3 - 2 = 1, so a start of
    // 2 finds nothing.
    if (m == 0 || m > n || start > n - m) return -1;
    const char* text = bytes.data();
    const char* needle = needleBytes.data();
    if (ignoreCase && String::toLower(needle[0]) != String::toUpper(needle[0])) {
        // An ASCII letter and only it, in either case, gives its lower case with the 0x20 bit set:
        // the full comparison runs only where the first byte matches.
        const char first = String::toLower(needle[0]);
        for (uint64 i = start; i <= n - m; ++i)
            if (char(text[i] | 0x20) == first && matchesAt(text + i, s, true)) return int64(i);
        return -1;
    }
    // Jump from one occurrence of the first byte to the next, when it has one case form only.
    const char* last = text + (n - m);
    // Looking at `last - p + 1` bytes limits memchr to starts where the whole needle fits, so the
    // comparison never reads past the text. After a failed comparison `++p` moves beyond that
    // candidate.
    for (const char* p = text + start; p <= last; ++p) {
        p = static_cast<const char*>(std::memchr(p, needle[0], last - p + 1));
        if (!p) return -1;
        // The first byte is already known to match, so the exact comparison skips it; for a needle
        // of one byte it compares nothing and succeeds. Later bytes may still be letters, hence
        // matchesAt when case is ignored.
        if (ignoreCase ? matchesAt(p, s, true) : std::memcmp(p + 1, needle + 1, m - 1) == 0)
            return p - text;
    }
    return -1;
}

// `skip` leaves out that many bytes at the end: 'a' in "aXa" is found at 2 with skip 0 and at 0
// with skip 1. The result still counts from the front.
int64 String::rfind(char c, bool ignoreCase, uint64 skip) const {
    const uint64 n = len();
    if (!c || skip >= n) return -1;
    const char* text = buf();
    // Testing before decrementing lets the unsigned index reach 0 and stop there; a condition such
    // as `i >= 0` would hold forever.
    for (uint64 i = n - skip; i-- > 0;)
        if (sameByte(text[i], c, ignoreCase)) return int64(i);
    return -1;
}

// Here `skip` counts possible starts from the last one backwards. For "ab" in "abab" with skip 1
// the bound is 4 - 2 - 1 + 1 = 2, so starts 1 and 0 are tried and 0 is returned.
int64 String::rfind(const String& s, bool ignoreCase, uint64 skip) const {
    const uint64 n = len(), m = s.len();
    if (n == 0 || m == 0 || m > n || skip > n - m) return -1;
    if (m == 1) return rfind(s[0], ignoreCase, skip);
    const char* text = buf();
    for (uint64 i = n - m - skip + 1; i-- > 0;)
        if (matchesAt(text + i, s, ignoreCase)) return int64(i);
    return -1;
}

// The last occurrence must sit exactly at the end: "ab" is last found in "abab" at 2, which equals
// 4 - 2. An empty suffix gives false, because rfind does not find an empty needle.
bool String::endsWith(const String& s, bool ignoreCase) const {
    if (s.len() > len()) return false;
    const int64 at = rfind(s, ignoreCase, 0);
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

// Clamping `start` first keeps `rest` from wrapping, and comparing `count` with `rest` avoids the
// sum `start + count`, which could overflow. On "abc", start 1 and count 100 give the two
// remaining bytes.
String String::substring(uint64 start, uint64 count) const {
    if (start > len()) start = len();
    const uint64 rest = len() - start;
    return span(start, count < rest ? count : rest);
}

// A missing character gives the empty String, not the whole text; the other three functions of
// this group do the same. When the match is the last byte, `at + 1` equals the length and the
// slice is empty.
String String::fromFirst(char c, bool include) const {
    const int64 at = find(c, false, 0);
    return at < 0 ? String() : substring(include ? at : at + 1);
}

String String::fromLast(char c, bool include) const {
    const int64 at = rfind(c, false, 0);
    return at < 0 ? String() : substring(include ? at : at + 1);
}

String String::toFirst(char c, bool include) const {
    const int64 at = find(c, false, 0);
    return at < 0 ? String() : left(include ? at + 1 : at);
}

String String::toLast(char c, bool include) const {
    const int64 at = rfind(c, false, 0);
    return at < 0 ? String() : left(include ? at + 1 : at);
}

// ---- removal and replacement ----
// Each result is counted first and then written into one block of its exact size: no growth
// that could throw, and a failed allocation gives the empty String with an error logged.

String String::removeAny(const String& chars, bool ignoreCase) const {
    if (chars.isEmpty()) return *this;
    const char* text = buf();
    const uint64 n = len();
    // The roles are swapped here: the set is searched for each byte of the text. Zero bytes in the
    // text are kept, since find never reports them.
    auto kept = [&](char c) { return chars.find(c, ignoreCase, 0) == -1; };
    uint64 length = 0;
    for (uint64 i = 0; i < n; ++i) length += kept(text[i]);
    if (length == n) return *this;
    impl::String* s = impl::String::allocate(length);
    if (!s) return String();
    // Both passes use the same test, so `o` ends exactly at `length`.
    for (uint64 i = 0, o = 0; i < n; ++i)
        if (kept(text[i])) s->chars()[o++] = text[i];
    return String(s->seal());
}

String String::removeFirst(const String& s, bool ignoreCase) const {
    const int64 at = find(s, ignoreCase, 0);
    return at < 0 ? *this : left(uint64(at)) + substring(uint64(at) + s.len());
}

String String::removeLast(const String& s, bool ignoreCase) const {
    const int64 at = rfind(s, ignoreCase, 0);
    return at < 0 ? *this : left(uint64(at)) + substring(uint64(at) + s.len());
}

String String::replace(char from, char to, bool /*repeat*/, bool ignoreCase) const {
    // One pass replaces every occurrence, so repeating changes nothing for single bytes.
    const char* text = buf();
    const uint64 n = len();
    // A zero `to` means deletion, so each match shortens the result by one; otherwise the length
    // stays the same.
    uint64 length = n;
    if (!to)
        for (uint64 i = 0; i < n; ++i) length -= sameByte(text[i], from, ignoreCase);
    impl::String* s = impl::String::allocate(length);
    if (!s) return String();
    for (uint64 i = 0, o = 0; i < n; ++i) {
        if (!sameByte(text[i], from, ignoreCase))
            s->chars()[o++] = text[i];
        else if (to)
            s->chars()[o++] = to;
    }
    return String(s->seal());
}

String String::replacePass(const String& from, const String& to, bool ignoreCase,
                           bool& found) const {
    // Stepping by the needle's length must agree with the copying loop below, or the block would
    // have the wrong size. For "aa" to "a" in "aaaa" the matches are at 0 and 2, giving 4 - 2 * 2
    // + 2 * 1 = 2 bytes.
    uint64 count = 0;
    for (int64 at = find(from, ignoreCase, 0); at != -1;
         at = find(from, ignoreCase, uint64(at) + from.len()))
        ++count;
    found = count > 0;
    if (!found) return *this;

    // Matches never overlap, so they cover at most the whole text; the replacements can
    // outgrow the address range only in theory, and then the allocation refuses the size.
    uint64 added = 0, length = 0;
    if (__builtin_mul_overflow(count, to.len(), &added) ||
        __builtin_add_overflow(len() - count * from.len(), added, &length))
        length = ~uint64(0);
    impl::String* s = impl::String::allocate(length);
    // `found` is already true here, but a repeating caller still stops: its next pass searches the
    // empty String and finds nothing.
    if (!s) return String();

    // Matches never overlap, and replaced text is not searched again.
    char* out = s->chars();
    const char* text = buf();
    uint64 position = 0;
    for (int64 at; (at = find(from, ignoreCase, position)) != -1;) {
        std::memcpy(out, text + position, uint64(at) - position);
        out += uint64(at) - position;
        std::memcpy(out, to.buf(), to.len());
        out += to.len();
        position = uint64(at) + from.len();
    }
    // The bytes after the last match remain to be copied.
    std::memcpy(out, text + position, len() - position);
    return String(s->seal());
}

String String::replace(const String& from, const String& to, bool repeat, bool ignoreCase) const {
    if (isEmpty()) return String();
    if (from.isEmpty() || len() < from.len() || from == to) return *this;

    // Each pass reports through this flag whether it replaced something, and repetition ends with
    // the first pass that did not. "aaaa" with "aa" to "a" goes to "aa", then "a", and a last pass
    // finds no match.
    bool found = false;
    String result = replacePass(from, to, ignoreCase, found);
    // Repeating would never end when the replacement contains what it replaces.
    if (!repeat || to.contains(from, ignoreCase)) return result;
    while (found) result = result.replacePass(from, to, ignoreCase, found);
    return result;
}

// ---- trimming ----

String String::trim(bool start, bool end) const {
    uint64 first = 0, last = len();
    impl::trimWhitespace(buf(), first, last, start, end);
    return span(first, last - first);
}

// An empty set leaves its side untouched. The second loop stops at `first`, so a text made up
// wholly of trimmed bytes ends with both bounds equal and gives the empty String.
String String::trimBytes(const String& startSet, const String& endSet) const {
    const char* text = buf();
    uint64 first = 0, last = len();
    while (first < last && inSet(startSet, text[first])) ++first;
    while (last > first && inSet(endSet, text[last - 1])) --last;
    return span(first, last - first);
}

// An empty `endSet` stands for the same set as the start, so trimming one side only has to call
// trimBytes directly, as the next two functions do.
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
