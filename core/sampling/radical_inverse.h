#pragma once

#include "core/sampling/digit_tables.h"
#include "corelib/types.h"

namespace qm::vessa {

// The sample dimensions the scrambled radical inverse serves; later ones come from a generator.
inline constexpr uint32 kRadicalInverseDimensions = 256;

// The scrambled radical inverse of `index` in sample dimension `dimension`, in [0, 1):
// - dimension 0: the base-2 van der Corput value, the 64 bits of the index reversed and kept to
//   the 52 bits of a double's mantissa;
// - dimensions 1 to 255: base p, the (dimension + 1)-th prime (3 to 1619), with the digits
//   permuted by the tables: (1 - 2^-23) times the sum over the lowest digits i_n of the index of
//   pi_p(i_n) / p^(n + 1). Only as many digits count as p^digits <= 2^32 allows (a higher index
//   repeats a lower one), and every value is below 1 - 2^-23;
// - later dimensions: 0.
// `tables` may be null for dimension 0 and past 255 only.
double scrambledRadicalInverse(const DigitTables* tables, uint32 dimension, uint64 index);

}  // namespace qm::vessa
