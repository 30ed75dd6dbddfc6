#pragma once

#include "corelib/export.h"
#include "corelib/string.h"
#include "corelib/string_vector.h"

namespace qm::fs {

// Turns the file path kept by a scene input into the canonical path of a file that exists: the
// path itself, else its file name in each search folder, else (for a relative path) the whole
// path below each search folder, else the name with each alternative extension appended. A path
// ending in ".*" asks for the first existing file among the alternative extensions. Folders are
// tried in list order; in every probe the path's own folder comes first. An extension without
// a dot gets one, and the entry "*" is skipped. Empty when nothing is found; an empty path is
// returned unchanged. Changes nothing on disk.
QM_API String resolvePath(const String& path, const StringVector& folders,
                          const StringVector& extensions);

}  // namespace qm::fs
