#pragma once

// The small value types in which geometry and colour travel: plain runs of numeric components,
// copied bytewise, all zero when value-initialised, compared component by component with the
// tolerance of the component type (math_equality.h).
#include "corelib/math_boxes.h"
#include "corelib/math_colors.h"
#include "corelib/math_equality.h"
#include "corelib/math_matrices.h"
#include "corelib/math_vectors.h"
