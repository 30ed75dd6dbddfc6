#pragma once

#include "corelib/export.h"
#include "corelib/string.h"

namespace qm::vessa_sdk {

// The binary scene file of the library's material-preview scene, ready to read: on first use
// the scene's archive is written into the user's preview folder, named after the kit's version,
// and unpacked where the zipped-scene reader puts it; later calls, also from other processes,
// find it there. An empty text on failure, with the reason in the log.
QM_API String previewPath();

}  // namespace qm::vessa_sdk
