/*
 * Loads a photometric file into memory and hands it out as lines, then as the remaining text, and
 * turns leading numbers into values. Lines and remainders are views into the loaded text, so they
 * hold only until the next read or the end of the object. The scanners work on any view and differ
 * on numbers out of range: a real fails, an integer is clamped.
 */
#include "core/lights/photometric/photometric_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "corelib/file_system.h"

namespace qm::vessa {

namespace {

// A fixed set, so the result does not follow the locale, and negative chars are fine, which
// std::isspace does not accept.
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view skipBlanks(std::string_view text) {
    size_t first = 0;
    while (first < text.size() && isBlank(text[first])) ++first;
    return text.substr(first);
}

}  // namespace

// The old text goes first, so a failed read never leaves an earlier file's lines behind.
bool PhotometricText::read(const String& path) {
    m_text.clear();
    m_position = 0;
    FILE* file = fs::Fopen(path, "rb");
    if (!file) return false;
    bool ok = fs::Fseek(file, 0, SEEK_END) == 0;
    // The size is checked against the limit before the buffer is allocated.
    const int64 size = ok ? fs::Ftell(file) : -1;
    ok = ok && size >= 0 && uint64(size) <= kPhotometricFileLimit &&
         fs::Fseek(file, 0, SEEK_SET) == 0;
    if (ok) {
        m_text.resize(size_t(size));
        // A short read counts as failure. An empty file reads 0 of 0 bytes and succeeds, and
        // nextLine then returns false at once.
        ok = fs::Fread(m_text.data(), 1, size, file) == size;
    }
    fs::Fclose(file);
    if (!ok) {
        m_text.clear();
        return false;
    }
    // The mark stays in m_text; only the reading position moves past its three bytes.
    if (m_text.starts_with("\xEF\xBB\xBF")) m_position = 3;
    return true;
}

bool PhotometricText::nextLine(std::string_view& line) {
    if (m_position >= m_text.size()) return false;
    const std::string_view text(m_text);
    size_t end = text.find('\n', m_position);
    // A last line without '\n' is still returned, and a final '\n' adds no empty line: "a\r\nb"
    // gives "a", then "b", then false.
    const size_t next = end == std::string_view::npos ? text.size() : end + 1;
    if (end == std::string_view::npos) end = text.size();
    line = text.substr(m_position, end - m_position);
    if (line.ends_with('\r')) line.remove_suffix(1);
    m_position = next;
    return true;
}

std::string_view PhotometricText::rest() const {
    return std::string_view(m_text).substr(std::min(m_position, m_text.size()));
}

bool scanReal(std::string_view& text, float& value) {
    std::string_view number = skipBlanks(text);
    const char* first = number.data();
    const char* const last = first + number.size();
    // from_chars takes no '+'; a sign after it is not a number.
    if (first != last && *first == '+') {
        ++first;
        if (first != last && (*first == '+' || *first == '-')) return false;
    }
    float read = 0;
    const auto [end, error] = std::from_chars(first, last, read, std::chars_format::general);
    // from_chars also accepts "inf" and "nan", which isfinite turns away; a number too large for a
    // float comes back as an error.
    if (error != std::errc() || !std::isfinite(read)) return false;
    value = read;
    // Scanning stops at the first character that is not part of the number: "12.5 7" leaves " 7".
    text = std::string_view(end, size_t(last - end));
    return true;
}

// Takes the view by value, so unlike scanReal it does not move the caller's text. "12.7" gives 12.
bool scanInteger(std::string_view text, int32& value) {
    text = skipBlanks(text);
    const char* first = text.data();
    const char* const last = first + text.size();
    if (first != last && *first == '+') {
        ++first;
        if (first != last && *first == '-') return false;
    }
    int64 read = 0;
    const auto [end, error] = std::from_chars(first, last, read, 10);
    if (error == std::errc::invalid_argument) return false;
    // from_chars leaves `read` untouched on overflow, so the sign character decides which end to
    // clamp to.
    if (error == std::errc::result_out_of_range)
        read =
            *first == '-' ? std::numeric_limits<int64>::min() : std::numeric_limits<int64>::max();
    value = int32(std::clamp<int64>(read, std::numeric_limits<int32>::min(),
                                    std::numeric_limits<int32>::max()));
    return true;
}

// Converting a float outside the int32 range is undefined, so both ends are tested first; NaN
// fails the first test and gives 0. 2.9 becomes 2 and -2.9 becomes -2.
int32 truncatedInteger(float value) {
    // 2^31 is the first float past the range on either side.
    if (!(value > -2147483648.0f)) return std::isnan(value) ? 0 : std::numeric_limits<int32>::min();
    if (!(value < 2147483648.0f)) return std::numeric_limits<int32>::max();
    return int32(value);
}

}  // namespace qm::vessa
