// Scalars, texts and math values of qm::File, in text form or little-endian binary form.
#include <algorithm>
#include <bit>
#include <cstdarg>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>

#include "corelib/file.h"
#include "corelib/file_impl.h"
#include "corelib/string_io.h"

namespace qm {

namespace {

using State = impl::File;

// Widens a value to 64 bits so one little-endian routine serves the scalar types. Signed integers
// pass through their unsigned type and are zero-extended: a 16-bit short of -2 becomes 0xFFFE.
// bool has its own branch because std::make_unsigned rejects it.
template <class T>
uint64 bitsOf(T value) {
    if constexpr (std::is_same_v<T, bool>)
        return value ? 1 : 0;
    else if constexpr (std::is_same_v<T, float>)
        return std::bit_cast<uint32>(value);
    else if constexpr (std::is_same_v<T, double>)
        return std::bit_cast<uint64>(value);
    else
        return uint64(static_cast<std::make_unsigned_t<T>>(value));
}

// Inverse of bitsOf. Any nonzero byte reads as true, even a stored 2; integers keep the low bits,
// so 0xFFFE gives a 16-bit short of -2 again.
template <class T>
T fromBits(uint64 bits) {
    if constexpr (std::is_same_v<T, bool>)
        return bits != 0;
    else if constexpr (std::is_same_v<T, float>)
        return std::bit_cast<float>(uint32(bits));
    else if constexpr (std::is_same_v<T, double>)
        return std::bit_cast<double>(bits);
    else
        return static_cast<T>(bits);
}

template <class T>
bool writeScalar(State& f, T value) {
    if (!f.writeGuard()) return false;
    // Text form: integers in decimal, reals with at most 6 (float) or 12 (double) decimals,
    // "true" or "false". A char is its own byte in both forms.
    if (!f.binary() && !std::is_same_v<T, char>) {
        const String text = String::format(value);
        return f.writeBytes(text.buf(), text.len());
    }
    // The width is sizeof(T) on the building platform: a long takes 8 bytes on 64-bit Linux but 4
    // on Windows, so the same call lays out different files there.
    unsigned char bytes[sizeof(T)];
    impl::storeLittleEndian(bitsOf(value), bytes, sizeof(T));
    return f.writeBytes(bytes, sizeof(T));
}

template <class T>
bool readScalar(State& f, T& value) {
    if (!f.readGuard()) return false;
    unsigned char bytes[sizeof(T)];
    if (!f.readBuffered(bytes, sizeof(T))) return false;
    // Reached only once all bytes have arrived, so a failed read leaves the caller's value as it
    // was.
    value = fromBits<T>(impl::loadLittleEndian(bytes, sizeof(T)));
    return true;
}

// In binary form an 8-byte length goes ahead of the characters: "abc" takes 11 bytes, a 3 and
// seven zeros, then the text. Text form stores the characters alone. readLengthPrefixed depends on
// this layout.
bool writeText(State& f, const char* text, uint64 n) {
    if (!f.writeGuard()) return false;
    if (f.binary() && !writeScalar(f, n)) return false;
    return n == 0 || f.writeBytes(text, n);
}

// The length-prefixed binary form; the length is checked against the rest of the file before
// anything is allocated for it.
bool readLengthPrefixed(State& f, String& out) {
    uint64 n = 0;
    if (!readScalar(f, n)) return false;
    if (n == 0) {
        out = String();
        return true;
    }
    // The prefix is already consumed, so the rest must hold the characters themselves: a prefix of
    // 300 with 20 bytes left fails here.
    if (n > f.remaining()) {
        f.fail("Attempted to read beyond file size.");
        return false;
    }
    // Names and paths are short: they pass through the stack, and the String is the one
    // allocation. The String ends at the first zero byte, as a C text would.
    char nearby[256];
    std::unique_ptr<char[]> large;
    char* block = nearby;
    // A length of 256 still fits the stack block; 257 is the first to use the heap. The nothrow
    // form turns a failed allocation into a file error instead of an exception.
    if (n > sizeof nearby) {
        large.reset(new (std::nothrow) char[n]);
        if (!large) {
            f.fail("Failed to read file.");
            return false;
        }
        block = large.get();
    }
    if (!f.readBuffered(block, n)) return false;
    out = String(block, n);
    return true;
}

// Relies on M being packed doubles and nothing else: an object of 24 bytes counts as 3 components,
// and padding or another member would be stored as one.
template <class M>
constexpr uint64 kComponents = sizeof(M) / sizeof(double);

// Binary form stores the components back to back without a length, since the type fixes their
// number. Text form joins them with single spaces and leaves the guard check to writeText.
template <class M>
bool writeDoubles(State& f, const M& value) {
    static_assert(std::is_same_v<typename M::Component, double>);
    double c[kComponents<M>];
    std::memcpy(c, &value, sizeof c);
    if (f.binary()) {
        if (!f.writeGuard()) return false;
        unsigned char bytes[sizeof c];
        impl::storeLittleEndianDoubles(c, bytes, kComponents<M>);
        return f.writeBytes(bytes, sizeof bytes);
    }
    String text = String::format(c[0]);
    for (uint64 i = 1; i < kComponents<M>; ++i) text = text + ' ' + String::format(c[i]);
    return writeText(f, text.buf(), text.len());
}

template <class M>
bool readDoubles(State& f, M& value, const char* unsupported) {
    if (f.mode != qm::File::Read || f.format != qm::File::Binary) {
        f.fail(unsupported);
        return false;
    }
    if (!f.readGuard()) return false;
    // The components the file still holds come in one read; a cut one then fails as a read of it
    // alone does.
    constexpr uint64 kWidth = sizeof(double);
    // With three components wanted and 20 bytes left, 20 / 8 gives 2: 16 bytes are read, and the
    // read of the third component then fails with 4 left.
    const uint64 held = std::min(f.remaining() / kWidth, kComponents<M>);
    unsigned char bytes[kComponents<M> * kWidth];
    if (!f.readBuffered(bytes, held * kWidth)) return false;
    if (held < kComponents<M>) {
        f.readBytes(bytes, kWidth);  // fails: less than a component is left
        return false;
    }
    double c[kComponents<M>];
    impl::loadLittleEndianDoubles(bytes, c, kComponents<M>);
    std::memcpy(&value, c, sizeof c);
    return true;
}

}  // namespace

#define QM_FILE_SCALAR(T)                                                                        \
    bool File::read(T& value) {                                                                  \
        return impl::guarded(state(), "read", [&](State& f) { return readScalar(f, value); });   \
    }                                                                                            \
    bool File::write(T value) {                                                                  \
        return impl::guarded(state(), "write", [&](State& f) { return writeScalar(f, value); }); \
    }
// char, signed char and unsigned char are three distinct types, as are long and long long even at
// equal width, and T& binds to none but its own type.
QM_FILE_SCALAR(bool)
QM_FILE_SCALAR(char)
QM_FILE_SCALAR(signed char)
QM_FILE_SCALAR(unsigned char)
QM_FILE_SCALAR(short)
QM_FILE_SCALAR(unsigned short)
QM_FILE_SCALAR(int)
QM_FILE_SCALAR(unsigned int)
QM_FILE_SCALAR(long)
QM_FILE_SCALAR(unsigned long)
QM_FILE_SCALAR(long long)
QM_FILE_SCALAR(unsigned long long)
QM_FILE_SCALAR(float)
QM_FILE_SCALAR(double)
#undef QM_FILE_SCALAR

// The double-precision math values under the names their messages use.
namespace {
using Vec2 = math::VecT<2, double>;
using Vec3 = math::VecT<3, double>;
using Vec4 = math::VecT<4, double>;
using Pos2 = math::PosT<2, double>;
using Pos3 = math::PosT<3, double>;
using Quat = math::QuatT<double>;
using Rgba = math::RgbaT<double>;
using Mat3 = math::MatT<3, double>;
using Mat4 = math::MatT<4, double>;
}  // namespace

// #T puts the alias into the message, so Vec3 reports "read(Vec3&) not supported in text mode.";
// renaming an alias changes that text.
#define QM_FILE_MATH(T)                                                                           \
    bool File::read(T& value) {                                                                   \
        return impl::guarded(state(), "read", [&](State& f) {                                     \
            return readDoubles(f, value, "read(" #T "&) not supported in text mode.");            \
        });                                                                                       \
    }                                                                                             \
    bool File::write(const T& value) {                                                            \
        return impl::guarded(state(), "write", [&](State& f) { return writeDoubles(f, value); }); \
    }
QM_FILE_MATH(Vec2)
QM_FILE_MATH(Vec3)
QM_FILE_MATH(Vec4)
QM_FILE_MATH(Pos2)
QM_FILE_MATH(Pos3)
QM_FILE_MATH(Quat)
QM_FILE_MATH(Rgba)
QM_FILE_MATH(Mat3)
QM_FILE_MATH(Mat4)
#undef QM_FILE_MATH

bool File::write(const char* text) {
    // A null text counts as empty: binary form stores a length of 0, text form stores no
    // characters.
    return impl::guarded(state(), "write", [&](State& f) {
        return writeText(f, text, text ? std::strlen(text) : 0);
    });
}

bool File::write(const String& text) {
    return impl::guarded(state(), "write",
                         [&](State& f) { return writeText(f, text.buf(), text.len()); });
}

bool File::write(const StringIO& text) {
    return write(text.buf());
}

bool File::read(String& value) {
    return impl::guarded(state(), "read", [&](State& f) {
        if (!f.readGuard()) return false;
        // The two forms differ on empty text: an empty result is a failure here, while in binary
        // form a stored length of 0 succeeds.
        if (f.mode == Read && f.format == Text) {
            value = read();
            return !value.isEmpty();
        }
        return readLengthPrefixed(f, value);
    });
}

bool File::read(StringIO& value) {
    return impl::guarded(state(), "read", [&](State&) {
        // The temporary keeps value unchanged when the read fails.
        String text;
        if (!read(text)) return false;
        value = text;
        return true;
    });
}

bool File::print(const char* pattern, ...) {
    va_list args;
    va_start(args, pattern);
    const String text = String::formatv(pattern, args);
    va_end(args);
    return write(text);
}

bool File::printLn(const char* pattern, ...) {
    va_list args;
    va_start(args, pattern);
    const String text = String::formatv(pattern, args);
    va_end(args);
    // The newline is joined on before the write, so binary form stores one text whose length
    // counts it: "ab" gets a length of 3.
    return write(text + "\n");
}

}  // namespace qm
