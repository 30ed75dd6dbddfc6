#pragma once

#include "corelib/string_vector.h"

namespace qm::vessa_sdk::impl {

// A copy of the image extensions a texture set's files may have (pbrImageExts), for a new set.
// The first call of the process fills the list from the "pbr" node's "ext" enum; calls on other
// threads meanwhile wait for it. A set made on the filling thread while it fills (the temporary
// "pbr" node's own) gets an empty list.
StringVector imageExtsForNewSet();

}  // namespace qm::vessa_sdk::impl
