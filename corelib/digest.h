#pragma once

#include "corelib/ds_vector.h"
#include "corelib/export.h"
#include "corelib/string.h"
#include "corelib/types.h"

namespace qm {

// SHA-256 of exactly `length` bytes, as 64 upper-case hexadecimal digits.
QM_API String sha256(const char* data, uint64 length);

// Empty for an empty text. A text naming an existing regular file, exactly as given (a "\\" read
// as "/"), gives the digest of the file's bytes (empty when the file cannot be read); any other
// text, including one naming a folder, a device or a pipe, gives the digest of its own bytes.
QM_API String sha256(const String& text);

// MD5 of the text's bytes: 16 bytes in digest order; empty for an empty text.
QM_API ds::Vector<unsigned char> md5(const String& text);
// The same digest as 32 lower-case hexadecimal digits; empty for an empty text.
QM_API String md5Hex(const String& text);

// The digests of a regular file's bytes, as their text functions print them; empty when the path
// names no regular file or it cannot be read to its end. Never a digest of the path itself.
String sha256File(const String& path);
String md5HexFile(const String& path);

}  // namespace qm
