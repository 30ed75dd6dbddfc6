#pragma once

#include "corelib/string.h"

namespace qm::vessa_sdk::impl {

// The built-in node-definition text: unpacked once per process and shared by every caller (a
// copy of one String, not of its bytes).
String coreDefsText();

}  // namespace qm::vessa_sdk::impl
