// The built-in node definitions: one definition document, merged at build time from the family
// files in nodes/defs/ and embedded compressed in the library.
#pragma once

#include "corelib/ds_vector.h"

namespace qm::vessa_sdk::impl {

// The document's text (JSON with comments), inflated on the first call, from any thread, and
// kept for the life of the process; every call returns the same vector.
const ds::Vector<unsigned char>& coreDefsBlob();
// The text's size in bytes, known without inflating it.
uint64 coreDefsBlobSize();

// The text's CRC-32 (zlib's), known without inflating it.
uint32 coreDefsBlobDigest();

// The finished definition set made from the same text at build time (sdk/defs/defs_image.h);
// stored uncompressed and copied out once. The library embeds it from a target of its own: the
// tool that makes it is built from the library's objects, and carries an empty stand-in.
const ds::Vector<unsigned char>& coreDefsImage();

}  // namespace qm::vessa_sdk::impl
