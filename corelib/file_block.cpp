// Raw file blocks: a run of bytes stored as ".1." + two lengths + a zlib body, with 8-byte
// little-endian lengths in binary form and decimal lengths and a hexadecimal body in text form.
#include <algorithm>
#include <cstring>

#include "corelib/compression.h"
#include "corelib/file.h"
#include "corelib/file_impl.h"

namespace qm {

namespace {

constexpr uint64 kHeaderSize = 21;
// Longest decimal length accepted in a text-form header.
constexpr uint64 kMaxDigits = 32;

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
        const ds::Vector<unsigned char> body =
            compress(static_cast<const unsigned char*>(data), n, !f.binary(), c);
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

bool File::read(ds::Vector<unsigned char>& bytes, Compression c, uint64 expected) {
    return impl::guarded(state(), "read", [&](impl::File& f) {
        if (!f.readGuard()) return false;
        if (c == Compression::None) {
            if (bytes.empty()) bytes.resize(f.size, true, 0);
            return f.readBytes(bytes.data(), bytes.size());
        }
        bytes = ds::Vector<unsigned char>();
        uint64 size = 0, storedSize = 0;
        if (!readBlockHeader(*this, f, size, storedSize)) {
            f.fail("Failed to read un/compressed length.");
            return false;
        }
        if (expected && size != expected) {
            f.fail(String::format("Block of %llu bytes where %llu were expected.",
                                  (unsigned long long)size, (unsigned long long)expected));
            return false;
        }
        if (storedSize == 0) return true;
        if (storedSize > f.remaining()) {
            f.fail("Failed to read compressed buffer.");
            return false;
        }
        ds::Vector<unsigned char> stored(storedSize, false, 0);
        if (!f.readBytes(stored.data(), storedSize)) {
            f.fail("Failed to read compressed buffer.");
            return false;
        }
        // A body that inflates to anything but the announced length is damaged, not data.
        bytes = decompress(stored, f.mode == Read && f.format == Text, size);
        if (bytes.empty() || bytes.size() != size) {
            bytes = ds::Vector<unsigned char>();
            f.fail(
                String::format("Failed to decompress data (compressed size: %llu, decompressed "
                               "size: %llu).",
                               (unsigned long long)storedSize, (unsigned long long)size));
            return false;
        }
        return true;
    });
}

bool File::decodeRawFileBlock(const unsigned char* p, Compression& c, uint64& storedSize,
                              uint64& size, unsigned char*& body) {
    c = Compression::None;
    storedSize = size = 0;
    body = nullptr;
    if (p[0] != '.' || p[1] < '0' || p[1] > '3') return false;
    c = static_cast<Compression>(p[1] - '0');
    if (p[2] != '.') return false;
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
    if (v.size() < kHeaderSize || !decodeRawFileBlock(v.data(), c, storedSize, size, body))
        return false;
    return v.size() - kHeaderSize == storedSize;
}

}  // namespace qm
