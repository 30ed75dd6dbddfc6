#pragma once

#include "corelib/math_boxes.h"

namespace qm::vessa {

// The box a new evaluation context starts with: both corners at the origin. Constant, so it is
// ready before anything of the library runs.
extern const math::Aabbf defaultEvalBox;

}  // namespace qm::vessa
