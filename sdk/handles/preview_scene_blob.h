// The material-preview scene: the zipped scene made by tools/preview_scene, embedded compressed
// in the library.
#pragma once

#include "corelib/ds_vector.h"

namespace qm::vessa_sdk::impl {

// The archive's bytes, inflated on the first call, from any thread, and kept for the life of the
// process; every call returns the same vector.
const ds::Vector<unsigned char>& previewSceneBlob();

}  // namespace qm::vessa_sdk::impl
