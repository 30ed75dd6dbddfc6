#pragma once

#include "corelib/ds_vector.h"

namespace qm::vessa_sdk::impl {

// The licence notices of the open-source components the library links, as Markdown text:
// inflated on the first call and kept for the process.
const ds::Vector<unsigned char>& thirdPartyNotices();

}  // namespace qm::vessa_sdk::impl
