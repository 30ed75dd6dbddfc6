#pragma once

#include "corelib/types.h"

namespace qm::vessa_sdk::impl {

// The scene file version this library writes: a new scene has it, and the binary writer stamps
// it into every file.
inline constexpr uint64 kVsxFileVersion = 20260424;

}  // namespace qm::vessa_sdk::impl
