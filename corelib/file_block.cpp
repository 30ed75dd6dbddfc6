// Raw file blocks: a run of bytes stored as ".1." + two lengths + a zlib body, with 8-byte
// little-endian lengths in binary form and decimal lengths and a hexadecimal body in text form.
#include <algorithm>
#include <cstring>

#include "corelib/compression.h"
#include "corelib/file.h"
#include "corelib/file_impl.h"

namespace qm {

namespace {

// The binary header is three bytes of ".1.", an 8-byte length, a dot, an 8-byte stored length and
// a dot: 3 + 8 + 1 + 8 + 1 = 21.
constexpr uint64 kHeaderSize = 21;
// Longest decimal length accepted in a text-form header.
constexpr uint64 kMaxDigits = 32;

// size counts the bytes before compression, storedSize the bytes that follow the header. A text
// body is hexadecimal, so 13 compressed bytes are announced as 26.
bool writeBlockHeader(File& file, impl::File& f, uint64 size, uint64 storedSize) {
    return f.writeBytes(".1.", 3) && file.write(size) && file.write('.') &&
           file.write(storedSize) && file.write('.');
}

bool expectByte(File& file, char expected) {
    char c = 0;
    return file.read(c) && c == expected;
}

// A decimal length of the text form, ended by a '.' that is consumed.
bool readDecimal(impl::File& f, uint64& value) {
    char digits[kMaxDigits + 1];
    uint64 n = 0;
    for (;;) {
        char c = 0;
        if (!f.readBytes(&c, 1)) return false;
        if (c == '.') break;
        // Tested after the dot, so 32 digits and a dot pass, while a 33rd character fails before
        // it could take the terminator's place.
        if (n == kMaxDigits) return false;
        digits[n++] = c;
    }
    // Terminated: an empty run ("..") must read as no digits, and String's length 0 means
    // "up to the terminator".
    digits[n] = 0;
    return String::parse(String(digits), value, String::Decimal);
}

bool readBlockHeader(File& file, impl::File& f, uint64& size, uint64& storedSize) {
    size = storedSize = 0;
    if (!expectByte(file, '.') || !expectByte(file, '1') || !expectByte(file, '.')) return false;
    // Binary lengths have a fixed width and need a dot checked after each. In text form
    // readDecimal consumes the dot that ends each length, so the second call starts on its first
    // digit.
    if (f.mode == File::Read && f.format == File::Binary)
        return file.read(size) && expectByte(file, '.') && file.read(storedSize) &&
               expectByte(file, '.');
    return readDecimal(f, size) && readDecimal(f, storedSize);
}

}  // namespace

bool File::write(const void* data, uint64 n, Compression c) {
    return impl::guarded(state(), "write", [&](impl::File& f) {
        if (!f.writeGuard()) return false;
        if (c == Compression::None) return f.writeBytes(data, n);
        if (!data || n == 0) return writeBlockHeader(*this, f, 0, 0);
        // Compressed in memory first, because the header goes ahead of the body and has to state
        // the body's length.
        const ds::Vector<unsigned char> body =
            compress(static_cast<const unsigned char*>(data), n, !f.binary(), c);
        // An empty result means failure here, as n is above zero. No header has been written yet,
        // so the file gains nothing from a failed call.
        if (body.empty()) {
            f.fail("Compression failed.");
            return false;
        }
        return writeBlockHeader(*this, f, n, body.size()) && f.writeBytes(body.data(), body.size());
    });
}

bool File::write(const ds::Vector<unsigned char>& bytes, Compression c) {
    return write(bytes.data(), bytes.size(), c);
}

const unsigned char* File::readHeld(uint64 n) {
    impl::File* f = state();
    return f && f->mode == Read ? f->takeHeld(n) : nullptr;
}

const unsigned char* File::peekHeld(uint64& count) const {
    const impl::File* f = state();
    const uint64 held = f ? f->bufEnd - f->bufStart : 0;
    // The comparison comes before the subtraction because the values are unsigned: 100 held bytes
    // with the cursor at 40 leave 60, and a cursor at or past the end gives 0 instead of wrapping
    // round.
    count = f && f->mode == Read && f->cursor < held ? held - f->cursor : 0;
    return count ? f->buffer + f->cursor : nullptr;
}

unsigned char* File::writeHeld(uint64 n) {
    impl::File* f = state();
    return f && f->stream && f->mode != Read ? f->roomHeld(n) : nullptr;
}

bool File::read(void* data, uint64 n) {
    return impl::guarded(state(), "read",
                         [&](impl::File& f) { return f.readGuard() && f.readBuffered(data, n); });
}

namespace {

// A block's header and stored bytes, its announced length checked against `expected` (0 = any)
// and its stored length against what the file holds before anything is allocated for them.
bool readStoredBlock(File& file, impl::File& f, uint64 expected, uint64& size,
                     ds::Vector<unsigned char>& stored) {
    uint64 storedSize = 0;
    if (!readBlockHeader(file, f, size, storedSize)) {
        f.fail("Failed to read un/compressed length.");
        return false;
    }
    if (expected && size != expected) {
        f.fail(String::format("Block of %llu bytes where %llu were expected.",
                              (unsigned long long)size, (unsigned long long)expected));
        return false;
    }
    // A block without a body ends here with stored empty, though size may be nonzero, so the
    // callers test stored.empty() themselves.
    if (storedSize == 0) return true;
    if (storedSize > f.remaining()) {
        f.fail("Failed to read compressed buffer.");
        return false;
    }
    stored = ds::Vector<unsigned char>(storedSize, false, 0);
    if (!f.readBytes(stored.data(), storedSize)) {
        f.fail("Failed to read compressed buffer.");
        return false;
    }
    return true;
}

// Text blocks hold hexadecimal text, inflated through a copy.
bool inflateInto(const impl::File& f, const ds::Vector<unsigned char>& stored, void* data,
                 uint64 n) {
    auto* out = static_cast<unsigned char*>(data);
    if (f.binary()) return decompressInto(stored.data(), stored.size(), out, n);
    const ds::Vector<unsigned char> inflated = decompress(stored, true, n);
    // The copy below takes exactly n bytes, so any other inflated size has to stop here.
    if (inflated.size() != n) return false;
    std::memcpy(out, inflated.data(), n);
    return true;
}

void failInflation(impl::File& f, uint64 storedSize, uint64 size) {
    f.fail(String::format(
        "Failed to decompress data (compressed size: %llu, decompressed size: %llu).",
        (unsigned long long)storedSize, (unsigned long long)size));
}

}  // namespace

bool File::read(ds::Vector<unsigned char>& bytes, Compression c, uint64 expected) {
    return impl::guarded(state(), "read", [&](impl::File& f) {
        if (!f.readGuard()) return false;
        if (c == Compression::None) {
            // A vector that already has a size asks for that many bytes: with 3 elements, 3 bytes
            // are read. An empty one is sized to the file.
            if (bytes.empty()) bytes.resize(f.size, true, 0);
            return f.readBytes(bytes.data(), bytes.size());
        }
        // Old contents go first, so a block read that fails further down leaves bytes empty.
        bytes = ds::Vector<unsigned char>();
        uint64 size = 0;
        ds::Vector<unsigned char> stored;
        if (!readStoredBlock(*this, f, expected, size, stored)) return false;
        if (stored.empty()) return true;
        // A body that inflates to anything but the announced length is damaged, not data.
        bytes = decompress(stored, f.mode == Read && f.format == Text, size);
        if (bytes.empty() || bytes.size() != size) {
            bytes = ds::Vector<unsigned char>();
            failInflation(f, stored.size(), size);
            return false;
        }
        return true;
    });
}

bool File::read(void* data, uint64 n, Compression c) {
    if (c == Compression::None) return read(data, n);
    return impl::guarded(state(), "read", [&](impl::File& f) {
        if (!f.readGuard()) return false;
        uint64 size = 0;
        ds::Vector<unsigned char> stored;
        if (!readStoredBlock(*this, f, n, size, stored)) return false;
        // readStoredBlock takes an expected 0 as any length.
        if (size != n) {
            f.fail(String::format("Block of %llu bytes where %llu were expected.",
                                  (unsigned long long)size, (unsigned long long)n));
            return false;
        }
        // No stored bytes match only a request for none; a header announcing 5 bytes without a
        // body fails.
        if (stored.empty()) {
            if (n == 0) return true;
            failInflation(f, 0, n);
            return false;
        }
        if (inflateInto(f, stored, data, n)) return true;
        failInflation(f, stored.size(), n);
        return false;
    });
}

// Reads up to 21 bytes from p and is given no length, so the caller must ensure that many. Outputs
// keep what was decoded before a mismatch; body is set only on success and points into p's memory,
// so it lasts as long as that memory.
bool File::decodeRawFileBlock(const unsigned char* p, Compression& c, uint64& storedSize,
                              uint64& size, unsigned char*& body) {
    c = Compression::None;
    storedSize = size = 0;
    body = nullptr;
    if (p[0] != '.' || p[1] < '0' || p[1] > '3') return false;
    c = static_cast<Compression>(p[1] - '0');
    if (p[2] != '.') return false;
    // Offsets follow the 21-byte layout: size in bytes 3 to 10, a dot at 11, stored size in 12 to
    // 19, a dot at 20.
    size = impl::loadLittleEndian(p + 3, 8);
    if (p[11] != '.') return false;
    storedSize = impl::loadLittleEndian(p + 12, 8);
    if (p[20] != '.') return false;
    body = const_cast<unsigned char*>(p + kHeaderSize);
    return true;
}

bool File::decodeRawFileData(const ds::Vector<unsigned char>& v, Compression& c, uint64& storedSize,
                             uint64& size, unsigned char*& body) {
    c = Compression::None;
    storedSize = size = 0;
    body = nullptr;
    // The length test must come first, since the decoder does not check how many bytes it has.
    if (v.size() < kHeaderSize || !decodeRawFileBlock(v.data(), c, storedSize, size, body))
        return false;
    // The rest of the vector must be the body and nothing more: 34 bytes with a stored size of 13
    // pass, 35 fail. On a mismatch here the outputs, body included, stay set.
    return v.size() - kHeaderSize == storedSize;
}

}  // namespace qm
