#include "sdk/values/input_path.h"

#include <string_view>

#include "corelib/log.h"

namespace qm::vessa_sdk::impl {

namespace {

bool isSeparator(char c) {
    return c == '.' || c == '[';
}

// Text between the brackets that is not plain digits.
constexpr int64 kNotPlain = -1;

// The number `digits` spells: kBadIndex past int64's range, kNotPlain unless it is nothing but
// decimal digits.
int64 digitsValue(std::string_view digits) {
    if (digits.empty()) return kNotPlain;
    int64 index = 0;
    bool beyondRange = false;
    for (const char c : digits) {
        if (!String::isDigit(c)) return kNotPlain;
        beyondRange |= __builtin_mul_overflow(index, int64{10}, &index);
        beyondRange |= __builtin_add_overflow(index, int64{c - '0'}, &index);
    }
    return beyondRange ? InputPath::kBadIndex : index;
}

// Plain digits between the brackets, read without the copies the general case makes: every
// element of a scene file's paths passes here. kBadIndex for a number past int64's range,
// kNotPlain for any other text.
int64 plainIndex(const String& bracketed) {
    const uint64 length = bracketed.len();
    if (length < 3 || bracketed[0] != '[' || bracketed[length - 1] != ']') return kNotPlain;
    return digitsValue(std::string_view(bracketed.buf() + 1, length - 2));
}

// Whether `number` is decimal digits, with the sign and suffix letters the number parser
// accepts, for a value outside 0 to int64's largest: the parser would narrow it to some other
// position (with a warning) where it names none.
bool decimalOutsideIndexRange(const String& number) {
    std::string_view digits(number.buf(), number.len());
    const bool negative = !digits.empty() && digits.front() == '-';
    if (negative) digits.remove_prefix(1);
    const auto isSuffixLetter = [](char c) {
        return String::toLower(c) == 'l' || String::toLower(c) == 'u';
    };
    while (!digits.empty() && isSuffixLetter(digits.back())) digits.remove_suffix(1);
    const int64 value = digitsValue(digits);
    return value == InputPath::kBadIndex || (negative && value > 0);
}

// The number between the brackets of `bracketed`, or one of the two special indices. A number
// below 0 names no element, and would read as a name (-1) or as "[*]" (-2): it is unreadable.
int64 elementIndex(const String& bracketed, const String& path) {
    int64 index = plainIndex(bracketed);
    if (index == kNotPlain) {
        const String inner = bracketed.trimChars("[", "]");
        if (inner == "*") return InputPath::kAppend;
        if (decimalOutsideIndexRange(inner) || !String::parse(inner, index, String::Decimal) ||
            index < 0)
            index = InputPath::kBadIndex;
    }
    if (index != InputPath::kBadIndex) return index;
    logError("Invalid element index in path: %s", path.buf());
    return InputPath::kBadIndex;
}

}  // namespace

InputPath InputPath::parse(const String& text) {
    InputPath path;
    const uint64 length = text.len();
    // One element per separator at most, and the last: the list is sized once.
    uint64 separators = 0;
    for (uint64 i = 0; i < length; ++i) separators += isSeparator(text[i]) ? 1 : 0;
    path.m_elements.reserve(separators + 1);
    uint64 start = 0;  // where the current segment begins
    for (uint64 i = 0; i < length; ++i) {
        const char c = text[i];
        // A separator right after another one (or at the very start) belongs to the next name.
        if (isSeparator(c) && i != start) {
            const int32 code = path.count() == 0 ? kFirst : c == '.' ? kMember : kIndexNext;
            path.m_elements.push_back({text.substring(start, i - start), code, kName});
            start = i + 1;
        } else if (c == ']') {
            // The bracketed text begins one before the segment, at its "[". A segment at the
            // very start has no such character, and the name stays empty.
            const String name = start == 0 ? String() : text.substring(start - 1, i - start + 2);
            const int64 index = elementIndex(name, text);
            const bool member = i + 1 < length && text[i + 1] == '.';
            path.m_elements.push_back({name, member ? kMember : kLast, index});
            if (member) ++i;
            start = i + 1;
        }
    }
    if (start < length) path.m_elements.push_back({text.substring(start), kLast, kName});
    return path;
}

InputPath::Element InputPath::extract(uint64 i) {
    if (i >= count()) return Element();
    return m_elements.extract(i);
}

}  // namespace qm::vessa_sdk::impl
