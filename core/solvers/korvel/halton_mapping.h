#pragma once

#include <utility>

#include "core/sampling/halton_tables.h"
#include "corelib/types.h"

namespace qm::vessa::korvel::cpu {

// (x, y) with a x + b y = gcd(a, b).
std::pair<int64, int64> extendedGcd(int64 a, int64 b);

// The mapping of a width x height image's pixels to their first Halton sample indices: the
// digit counts, scales, stride and Chinese-remainder multipliers. The digit tables are left as
// they are.
void setHaltonMapping(HaltonTables& tables, uint32 width, uint32 height);

// The first sample index of pixel (x, y): its index modulo 2^m2 has the column's m2 bits
// reversed, modulo 3^m3 the row's m3 base-3 digits reversed. Later samples of the pixel follow
// at multiples of the stride. In 64 bits: large images have strides past 32 bits.
uint64 haltonPixelIndex(const HaltonTables& tables, uint32 x, uint32 y);

}  // namespace qm::vessa::korvel::cpu
