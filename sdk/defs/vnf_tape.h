// Reading the pre-parsed form of a definition document (see vnf_tape_format.h). Internal to the
// parser's files.
#pragma once

#include <span>

#include "corelib/types.h"
#include "sdk/defs/vnf_stages.h"

namespace qm::vessa_sdk::impl {

// The tree a tape holds, when the tape is complete, well formed and was made from a text of
// `textLength` bytes; otherwise false with `document` null. Nothing is allocated beyond what
// the bytes left can hold.
bool readVnfTape(std::span<const unsigned char> tape, uint64 textLength, VnfJson& document);

}  // namespace qm::vessa_sdk::impl
