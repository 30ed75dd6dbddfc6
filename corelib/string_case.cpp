// Case conversion of qm::String: the one-to-one Unicode case mapping, and ASCII forms.
#include <utf8proc.h>

#include <string>

#include "corelib/string.h"
#include "corelib/string_impl.h"
#include "corelib/utf8_iterator.h"

namespace qm {
namespace {

using CodePointMap = unsigned int (*)(unsigned int);

unsigned int unchanged(unsigned int codePoint) {
    return codePoint;
}

// Maps the first code point with `first` and every later one with `rest`, re-encoding each.
String mapCodePoints(const String& text, CodePointMap first, CodePointMap rest) {
    std::string out;
    out.reserve(text.len() + 8);
    char bytes[4];
    bool atStart = true;
    for (impl::Utf8Iterator it(text); it.next(); atStart = false) {
        const unsigned int mapped = (atStart ? first : rest)(it.codePoint());
        out.append(bytes, impl::Utf8Iterator::encode(mapped, bytes));
    }
    return impl::fromBytes(out);
}

// Maps the first byte with `first` and every later one with `rest`. A text no byte of which
// changes comes back as it is, without a copy: most texts a caller lowers are lower already.
String mapBytes(const String& text, char (*first)(char), char (*rest)(char)) {
    const char* bytes = text.buf();
    const uint64 length = text.len();
    const auto mapped = [&](uint64 i, char c) { return (i == 0 ? first : rest)(c); };
    uint64 i = 0;
    while (i < length && mapped(i, bytes[i]) == bytes[i]) ++i;
    if (i == length) return text;
    std::string out(bytes, length);
    for (; i < length; ++i) out[i] = mapped(i, out[i]);
    return impl::fromBytes(out);
}

char sameByte(char c) {
    return c;
}

// Title and sentence case differ only in whether a word after a space gets a capital.
String asciiWords(const String& text, bool capitalizeEveryWord) {
    const char* s = text.buf();
    const uint64 n = text.len();
    std::string out;
    out.reserve(n + n / 4);
    for (uint64 i = 0; i < n; ++i) {
        const char c = s[i];
        const char next = i + 1 < n ? s[i + 1] : 0;
        if (i == 0) {
            // A one-letter first word keeps its case.
            out += String::isLower(c) && String::isLower(next) ? String::toUpper(c) : c;
        } else if (s[i - 1] == ' ') {
            if (c == ' ') continue;
            out += capitalizeEveryWord ? String::toUpper(c) : c;
        } else {
            if (String::isLower(s[i - 1]) && String::isUpper(c) && String::isLower(next))
                out += ' ';
            out += c;
        }
    }
    return impl::fromBytes(out);
}

}  // namespace

unsigned int String::toLower(unsigned int codePoint) {
    if (codePoint > 0x10FFFF) return codePoint;
    return unsigned(utf8proc_tolower(utf8proc_int32_t(codePoint)));
}

unsigned int String::toUpper(unsigned int codePoint) {
    if (codePoint > 0x10FFFF) return codePoint;
    return unsigned(utf8proc_toupper(utf8proc_int32_t(codePoint)));
}

String String::toLower(bool ascii) const {
    CodePointMap lower = &String::toLower;
    return ascii ? mapBytes(*this, &String::toLower, &String::toLower)
                 : mapCodePoints(*this, lower, lower);
}

String String::toUpper(bool ascii) const {
    CodePointMap upper = &String::toUpper;
    return ascii ? mapBytes(*this, &String::toUpper, &String::toUpper)
                 : mapCodePoints(*this, upper, upper);
}

String String::capitalized(bool ascii) const {
    return ascii ? mapBytes(*this, &String::toUpper, &sameByte)
                 : mapCodePoints(*this, &String::toUpper, &unchanged);
}

String String::uncapitalized(bool ascii) const {
    return ascii ? mapBytes(*this, &String::toLower, &sameByte)
                 : mapCodePoints(*this, &String::toLower, &unchanged);
}

String String::titleCased(bool) const {
    return asciiWords(*this, true);
}

String String::sentenceCased(bool) const {
    return asciiWords(*this, false);
}

}  // namespace qm
