#include "nodes/spectral/spectral_text.h"

#include "corelib/file.h"
#include "corelib/os/posix_files.h"

namespace qm::vessa_sdk::nodes {

bool readSpectralTextFile(const qm::Path& path, String& text) {
    text = String();
    // A path taken apart without resolving says nothing of what the file system holds there.
    const qm::Path resolved = path.canonical().isEmpty() ? qm::Path(path.normalized(), true) : path;
    // A path's "file" is anything but a folder; a device or a pipe is never opened, since its
    // reading may block or never end.
    os::posix::FileStatus status;
    if (!resolved.isFile() || !os::posix::queryStatus(resolved.canonical(), status) ||
        !status.isRegularFile)
        return false;
    File file;
    if (!file.open(resolved.canonical(), File::Read, File::Text)) return false;
    // The length of the file that was opened, not of the one the path named a moment before.
    if (file.len() > kLargestSpectralTextFile) return false;
    text = file.read();
    return file.ok();
}

namespace {

// What String::trim takes off.
bool isTrimmed(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isTrimmed(text.front())) text.remove_prefix(1);
    while (!text.empty() && isTrimmed(text.back())) text.remove_suffix(1);
    return text;
}

}  // namespace

LineParts blankSeparatedParts(std::string_view line) {
    LineParts result;
    line = trimmed(line);
    // Parts are a few bytes long: a plain walk beats a library search per part.
    for (size_t start = 0; start < line.size();) {
        size_t end = start;
        while (end < line.size() && line[end] != ' ') ++end;
        if (end > start) {
            if (result.count < LineParts::kKeptParts)
                result.parts[result.count] = trimmed(line.substr(start, end - start));
            ++result.count;
        }
        start = end + 1;
    }
    return result;
}

namespace {

// Clinger's fast path: a whole number below 2^53 and a power of ten up to 10^22 are both exact
// doubles, so one multiplication or division by it rounds correctly, as the general reader does.
constexpr uint64 kLargestExactWhole = uint64(1) << 53;
constexpr int kLargestExactPower = 22;
constexpr double kPowersOfTen[kLargestExactPower + 1] = {
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The digits from `p` on, appended to `whole`, with `count` of them; `whole` wraps past nineteen
// digits, where the caller gives up.
const char* readDigits(const char* p, const char* end, uint64& whole, int& count) {
    uint64 value = whole;
    const char* q = p;
    for (; q < end; ++q) {
        const unsigned digit = unsigned(uint8(*q)) - unsigned('0');
        if (digit > 9) break;
        value = value * 10 + digit;
    }
    whole = value;
    count += int(q - p);
    return q;
}

// [-]digits[.digits][(e|E)[+|-]digits] as a whole; false for any other text, or one beyond
// the fast path, which the general reader then reads.
bool readPlainDecimal(std::string_view text, double& out) {
    // Nineteen digits always fit in 64 bits; three exponent digits reach every power it takes.
    constexpr int kMostDigits = 19;
    constexpr int kMostExponentDigits = 3;
    const char* p = text.data();
    const char* const end = p + text.size();
    const bool negative = p < end && *p == '-';
    if (negative) ++p;
    uint64 whole = 0;
    int digits = 0;
    p = readDigits(p, end, whole, digits);
    int exponent = 0;
    if (p < end && *p == '.') {
        const int before = digits;
        p = readDigits(p + 1, end, whole, digits);
        exponent = before - digits;
    }
    if (digits == 0 || digits > kMostDigits || whole > kLargestExactWhole) return false;
    if (p < end && (*p == 'e' || *p == 'E')) {
        ++p;
        const bool below = p < end && *p == '-';
        if (p < end && (*p == '-' || *p == '+')) ++p;
        uint64 written = 0;
        int exponentDigits = 0;
        p = readDigits(p, end, written, exponentDigits);
        if (exponentDigits == 0 || exponentDigits > kMostExponentDigits) return false;
        exponent += below ? -int(written) : int(written);
    }
    if (p != end || exponent < -kLargestExactPower || exponent > kLargestExactPower) return false;
    const double magnitude = exponent < 0 ? double(whole) / kPowersOfTen[-exponent]
                                          : double(whole) * kPowersOfTen[exponent];
    out = negative ? -magnitude : magnitude;
    return true;
}

}  // namespace

bool parseDecimal(std::string_view text, double& out) {
    return readPlainDecimal(text, out) || String::parse(textOf(text), out);
}

bool parseNumbers(const LineParts& line, uint64 n, double* out) {
    for (uint64 i = 0; i < n; ++i) {
        if (!parseDecimal(line.parts[i], out[i])) return false;
    }
    return true;
}

}  // namespace qm::vessa_sdk::nodes
