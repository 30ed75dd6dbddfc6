#pragma once

#include "corelib/string.h"

// The mode texts that the cellular patterns read at Prep.
namespace qm::vessa_sdk::nodes {

// 1 when a `dimension` text is "3D", ignoring case, else 0 (the 2D pattern).
inline int32 dimensionCode(const String& text) {
    return String::compareNoCase(text.buf(), "3D") == 0 ? 1 : 0;
}

}  // namespace qm::vessa_sdk::nodes
