#pragma once

#include "corelib/string.h"
#include "corelib/string_vector.h"

namespace qm::vessa_sdk::impl {

// The name of the String meta input under an imported material's "name" input that keeps the
// material's name in the file it came from; imports find their materials again by it.
extern const String sourceNameKey;

// The extensions (with the dot) that a file of a PBR texture set may have: the values of the
// "pbr" node's "ext" enum without ".zip" and "*". Empty until the texture sets fill it, once per
// process (sdk/handles/pbr_image_exts.cpp); unchanged afterwards, so any thread may read it then.
extern StringVector pbrImageExts;

}  // namespace qm::vessa_sdk::impl
