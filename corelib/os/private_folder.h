#pragma once

#include <vector>

#include "corelib/string.h"

namespace qm::os {

// A folder of the calling user below the temporary folder, closed to everyone else:
// <temp>/vessa-<uid>/<parts...>. Missing levels are made with mode 0700. Every level below the
// temporary folder must be a folder itself (not a link), owned by the user and closed to group
// and others; otherwise the folder is refused, since another user may have made that level, or
// put files or links into it, before us. `parts` must be plain names (no separator, "." or "..").
// On success `out` is the folder's path; on refusal `out` is the level refused and `reason` says
// why.
bool privateTempFolder(const std::vector<String>& parts, String& out, String& reason);

}  // namespace qm::os
