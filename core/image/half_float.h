#pragma once

// Imath's binary16 type, converted by its portable bit operations: the library then needs no
// lookup table from Imath's own library and links nothing for it.
#ifndef IMATH_HALF_NO_LOOKUP_TABLE
#define IMATH_HALF_NO_LOOKUP_TABLE
#endif
#include <Imath/half.h>

namespace qm::vessa {

using half = Imath::half;

// Three binary16 values: the sub-pixel albedo and normal sums, 6 bytes a sub-pixel.
struct half3 {
    half x, y, z;
};

}  // namespace qm::vessa
