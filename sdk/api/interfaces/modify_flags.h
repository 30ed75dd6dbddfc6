#pragma once

#include "corelib/types.h"

namespace qm::vessa_sdk::interfaces {

// The word a Modify entry point ORs flag bits into, to tell the engine which kinds of data it
// changed; the caller zeroes it first. What each bit means is the render world's business.
struct ModifyFlags {
    uint32 bits = 0;
};
static_assert(sizeof(ModifyFlags) == 4);

}  // namespace qm::vessa_sdk::interfaces
