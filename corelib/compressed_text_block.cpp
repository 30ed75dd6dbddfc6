// The compressed text block ".1.<length>.<hex length>.<hex>": the one form in which a
// compressed byte run is written into text.
#include <cstring>
#include <exception>

#include "corelib/compression.h"
#include "corelib/log.h"
#include "corelib/string_impl.h"

namespace qm {
namespace {

using Bytes = ds::Vector<unsigned char>;

constexpr const char* kInvalidBlock = "invalid compressed byte array";
constexpr const char* kLengthMismatch = "decompressed length mismatch, expected %llu, found %llu";

// The characters from `begin` up to `end` (a String stops at its first NUL).
String field(const unsigned char* begin, const unsigned char* end) {
    return end > begin ? String(reinterpret_cast<const char*>(begin), uint64(end - begin))
                       : String();
}

// Checks the compression number; the unsupported ones are logged.
bool supportedCompression(const String& text) {
    unsigned char number = 0;
    if (!String::parse(text, number, String::Decimal)) return false;
    if (number == 0 || number >= 4) {
        logError("Invalid compression strategy specified: %llu.", (unsigned long long)number);
        return false;
    }
    if (number != uint8(Compression::Zlib)) {
        logError("Invalid compression specified (only zlib is currently supported).");
        return false;
    }
    return true;
}

Bytes readBlock(const unsigned char* text, uint64 n, String& error, uint64 expected) {
    auto fail = [&](const String& message) {
        error = message;
        return Bytes();
    };
    if (!text || n == 0 || text[0] == 0) return fail(kInvalidBlock);

    // The first four points; anything before the first one is ignored.
    const unsigned char* points[4];
    int found = 0;
    for (const unsigned char *p = text, *end = text + n; p < end && found < 4; ++p) {
        p = static_cast<const unsigned char*>(std::memchr(p, '.', uint64(end - p)));
        if (!p) break;
        points[found++] = p;
    }
    if (found < 4) return fail(kInvalidBlock);
    if (!supportedCompression(field(points[0] + 1, points[1]))) return fail(kInvalidBlock);

    uint64 length = 0, hexLength = 0;
    if (!String::parse(field(points[1] + 1, points[2]), length, String::Decimal) ||
        !String::parse(field(points[2] + 1, points[3]), hexLength, String::Decimal))
        return fail(kInvalidBlock);
    const unsigned char* hex = points[3] + 1;
    if (hexLength > uint64(text + n - hex)) return fail(kInvalidBlock);

    if (expected && expected != length)
        return fail(String::format(kLengthMismatch, (unsigned long long)expected,
                                   (unsigned long long)length));
    Bytes bytes = decompress(hex, hexLength, true, length);
    if (bytes.size() != length)
        return fail(String::format(kLengthMismatch, (unsigned long long)length,
                                   (unsigned long long)bytes.size()));
    return bytes;
}

}  // namespace

Bytes decompress(const unsigned char* text, uint64 n, String& error, uint64 expected) {
    error = String();
    // Blocks come from outside: nothing, not even a log subscriber running out of memory while a
    // refused compression number is reported, may throw through to the caller.
    try {
        return readBlock(text, n, error, expected);
    } catch (const std::exception&) {
        error = kInvalidBlock;
        return Bytes();
    }
}

Bytes decompress(String text, String& error, uint64 expected) {
    return decompress(reinterpret_cast<const unsigned char*>(text.buf()), text.len(), error,
                      expected);
}

namespace impl {

qm::String compressedTextBlock(const unsigned char* data, uint64 n) {
    if (n == 0) return qm::String(".1.0.0.");
    const Bytes hex = compress(data, n, true, Compression::Zlib);
    if (hex.empty()) return qm::String();
    const qm::String header =
        qm::String(".1.") + qm::String::format(n) + "." + qm::String::format(hex.size()) + ".";
    // One allocation: blocks of byte buffers run to megabytes.
    String* block = String::allocate(header.len() + hex.size());
    if (!block) return qm::String();
    std::memcpy(block->chars(), header.buf(), header.len());
    std::memcpy(block->chars() + header.len(), hex.data(), hex.size());
    return String::handle(block->seal());
}

}  // namespace impl

}  // namespace qm
