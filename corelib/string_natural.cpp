// Trailing sequence numbers of names, the natural order built on them, and plurals.
#include <cmath>
#include <string_view>

#include "corelib/string.h"
#include "corelib/string_impl.h"
#include "corelib/string_io_numbers.h"

namespace qm {

bool String::splitSeq(String& base, uint64& value) const {
    // On the bytes: scenes split the name of every node they make or read.
    const std::string_view text = impl::bytesOf(*this);
    uint64 digits = 0;
    while (digits < text.size() && isDigit(text[text.size() - 1 - digits])) ++digits;
    value = ~uint64(0);
    if (digits == 0) {
        base = *this;
        return false;
    }
    base = span(0, text.size() - digits);
    if (impl::readPlainDecimal(text.substr(text.size() - digits), value)) return true;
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
// and builds no Strings.
struct Span {
    const char* text;
    uint64 length;
};

Span trimmed(const String& s) {
    uint64 first = 0, last = s.len();
    impl::trimWhitespace(s.buf(), first, last);
    return Span{s.buf() + first, last - first};
}

uint64 trailingDigits(Span s) {
    uint64 n = 0;
    while (n < s.length && String::isDigit(s.text[s.length - 1 - n])) ++n;
    return n;
}

int compareSpans(Span a, Span b, bool ignoreCase) {
    return impl::compareBytes(a.text, a.length, b.text, b.length, ignoreCase);
}

// The value of a run of decimal digits modulo 2^64, the value splitSeq gives it. Read here
// without a parse, which would log a narrowing warning for every comparison of a long run.
uint64 numberAt(const char* digits, uint64 n) {
    uint64 value = 0;
    for (uint64 i = 0; i < n; ++i) value = value * 10 + uint64(digits[i] - '0');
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
