#pragma once

#include "corelib/export.h"

namespace qm::os {

// Whether the Escape key is held down now. A library sees no key state on this system, so it is
// never pressed; renders are stopped through the API instead.
QM_API bool escapePressed();

}  // namespace qm::os
