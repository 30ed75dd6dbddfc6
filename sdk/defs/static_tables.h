#pragma once

#include "corelib/string.h"

namespace qm::vessa_sdk::impl {

// The name of the String meta input under an imported material's "name" input that keeps the
// material's name in the file it came from; imports find their materials again by it.
extern const String sourceNameKey;

}  // namespace qm::vessa_sdk::impl
