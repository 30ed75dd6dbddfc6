// Trailing sequence numbers of names, the natural order built on them, and plurals.
#include <cmath>

#include "corelib/string.h"

namespace qm {

bool String::splitSeq(String& base, uint64& value) const {
    base = trimCharsEnd("0123456789");
    value = ~uint64(0);
    if (base.len() == len()) return false;
    return parse(substring(base.len()), value, Radix::Decimal);
}

String String::seqBase() const {
    String base;
    uint64 value = 0;
    return splitSeq(base, value) ? base : *this;
}

uint64 String::seqValue() const {
    String base;
    uint64 value = 0;
    return splitSeq(base, value) ? value : ~uint64(0);
}

namespace {

// A view of part of a String's bytes; compareNatural runs inside sorts, so it works on views
// and builds Strings only for the numbers it really compares.
struct Span {
    const char* text;
    uint64 length;
};

Span trimmed(const String& s) {
    Span span{s.buf(), s.len()};
    while (span.length && String::isWhitespace(span.text[0])) ++span.text, --span.length;
    while (span.length && String::isWhitespace(span.text[span.length - 1])) --span.length;
    return span;
}

uint64 trailingDigits(Span s) {
    uint64 n = 0;
    while (n < s.length && String::isDigit(s.text[s.length - 1 - n])) ++n;
    return n;
}

// String::compare on views (bytes as signed values, the shorter prefix first).
int compareSpans(Span a, Span b, bool ignoreCase) {
    for (uint64 i = 0; i < a.length && i < b.length; ++i)
        if (const int c = String::compare(a.text[i], b.text[i], ignoreCase)) return c;
    return a.length < b.length ? -1 : (a.length > b.length ? 1 : 0);
}

uint64 numberAt(const char* digits, uint64 n) {
    uint64 value = 0;
    String::parse(String(digits, n), value, String::Decimal);
    return value;
}

}  // namespace

int String::compareNatural(const String& other) const {
    const Span a = trimmed(*this), b = trimmed(other);
    if (compareSpans(a, b, false) == 0) return 0;
    const int byText = compareSpans(a, b, true);
    if (byText == 0) return 0;

    // A run of digits always parses, so a trailing run is a sequence number.
    const uint64 digitsA = trailingDigits(a), digitsB = trailingDigits(b);
    const Span baseA{a.text, a.length - digitsA}, baseB{b.text, b.length - digitsB};
    if (digitsA && digitsB && compareSpans(baseA, baseB, false) == 0) {
        const uint64 valueA = numberAt(baseA.text + baseA.length, digitsA);
        const uint64 valueB = numberAt(baseB.text + baseB.length, digitsB);
        return valueA < valueB ? -1 : (valueA > valueB ? 1 : 0);
    }
    // The bare name sorts before its numbered copies.
    if (digitsA && !digitsB && compareSpans(baseA, b, true) == 0) return 1;
    if (digitsB && !digitsA && compareSpans(a, baseB, true) == 0) return -1;
    return byText;
}

int String::compareNatural(const char* a, const char* b) {
    return String(a).compareNatural(String(b));
}

String String::pluralizeCount(const char* word, int64 count) {
    if (isNullOrEmpty(word)) return String();
    return count == 1 ? String(word) : String(word) + "s";
}

String String::pluralizeRounded(const char* word, double count) {
    // std::round rounds halves away from zero; NaN and infinities are simply not 1.
    return pluralizeCount(word, std::round(count) == 1.0 ? 1 : 0);
}

}  // namespace qm
