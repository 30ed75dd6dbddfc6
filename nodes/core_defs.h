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

// The document's tree in its pre-parsed form (sdk/defs/vnf_tape_format.h), made from the same
// text at build time; inflated and kept as coreDefsBlob() is.
const ds::Vector<unsigned char>& coreDefsTape();

}  // namespace qm::vessa_sdk::impl
