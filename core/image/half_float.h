#pragma once

// Imath's binary16 type, converted by its portable bit operations: the library then needs no
// lookup table from Imath's own library and links nothing for it.
#ifndef IMATH_HALF_NO_LOOKUP_TABLE
#define IMATH_HALF_NO_LOOKUP_TABLE
#endif
#include <Imath/half.h>

namespace qm::vessa {

using half = Imath::half;

}  // namespace qm::vessa
