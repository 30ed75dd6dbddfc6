#pragma once

#include "corelib/ds_vector.h"
#include "corelib/export.h"
#include "corelib/string.h"
#include "corelib/types.h"

namespace qm {

// The codec of a compressed block; only zlib has one.
enum class Compression : uint8 { None = 0, Zlib = 1, Reserved2 = 2, Reserved3 = 3 };

// A zlib stream (RFC 1950) of the bytes at zlib's default level, as lower-case hexadecimal text
// when `hex`. Empty on failure.
QM_API ds::Vector<unsigned char> compress(const unsigned char* data, uint64 n, bool hex = false,
                                          Compression compression = Compression::Zlib);
QM_API ds::Vector<unsigned char> compress(const ds::Vector<unsigned char>& bytes, bool hex = false,
                                          Compression compression = Compression::Zlib);

// The inflated bytes of a zlib stream (given as hexadecimal text when `hex`). `expected` is
// the inflated length when known (0 otherwise): inflation stops one byte past it, so a longer
// stream gives `expected` + 1 bytes (its start) and costs no more than that. Empty on failure,
// which a damaged stream reaches as soon as zlib finds the damage.
QM_API ds::Vector<unsigned char> decompress(const unsigned char* data, uint64 n, bool hex = false,
                                            uint64 expected = 0);
QM_API ds::Vector<unsigned char> decompress(const ds::Vector<unsigned char>& bytes,
                                            bool hex = false, uint64 expected = 0);

// Inflates a zlib stream into the `size` bytes at `out`: true only when the stream is whole and
// inflates to exactly `size` bytes (a longer one stops one byte past them). On failure the bytes
// at `out` are undefined.
QM_API bool decompressInto(const unsigned char* data, uint64 n, unsigned char* out, uint64 size);

// The bytes of a compressed text block ".1.<length>.<hex length>.<hex>" read from the first `n`
// characters of `text`. `error` is empty on success and says what failed otherwise; `expected`
// (0 = any) must equal the block's length.
QM_API ds::Vector<unsigned char> decompress(const unsigned char* text, uint64 n, String& error,
                                            uint64 expected = 0);
QM_API ds::Vector<unsigned char> decompress(String text, String& error, uint64 expected = 0);

// Two lower-case hexadecimal characters per byte, high nibble first, and back (either case;
// any other character counts as 0, an odd last character is ignored).
QM_API ds::Vector<unsigned char> encodeHex(const unsigned char* data, uint64 n);
QM_API ds::Vector<unsigned char> encodeHex(const ds::Vector<unsigned char>& bytes);
QM_API ds::Vector<unsigned char> decodeHex(const unsigned char* text, uint64 n);
QM_API ds::Vector<unsigned char> decodeHex(const ds::Vector<unsigned char>& text);

namespace impl {

// The compressed text block of `n` bytes, as every writer writes it: ".1.0.0." for no bytes,
// an empty String when compression fails.
qm::String compressedTextBlock(const unsigned char* data, uint64 n);

}  // namespace impl

}  // namespace qm
