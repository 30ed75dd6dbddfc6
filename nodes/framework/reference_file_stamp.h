#pragma once

#include "corelib/path.h"
#include "corelib/string.h"
#include "corelib/types.h"

namespace qm::vessa_sdk::nodes {

// One file a referenced scene was read from, as it was when read: the reference node compares
// these to tell whether the scene must be read again.
struct ReferenceFileStamp {
    ReferenceFileStamp() = default;
    // The canonical form of a path that names a file, else its normalised form; the
    // modification time in whole seconds, as the render world compares them.
    // The file system's path type, named in full: where the public headers were read first,
    // `Path` here would name the scene path handle.
    explicit ReferenceFileStamp(qm::Path file);

    bool isFile = false;
    uint64 modified = 0;
    String path;
    String name;
};

}  // namespace qm::vessa_sdk::nodes
