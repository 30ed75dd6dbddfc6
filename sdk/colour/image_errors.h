#pragma once

#include "corelib/string.h"

namespace qm::vessa {

// Logs "OIIO error: <message> [<path>]" the first time `path` reports an error in this process
// and never again for that path, so that a broken file named by many nodes, and read again on
// every frame, is said once. An empty message reports nothing.
void reportImageError(const String& path, const String& message);

}  // namespace qm::vessa
