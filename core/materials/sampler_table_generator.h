// The point tables the developer solver draws its first samples from: 64 tables, each an order of
// the 4,096 cells of a 64 x 64 lattice in which every prefix of 4^k points covers each cell of a
// 2^k x 2^k grid once. The order is that of a base-2 (0,2)-sequence (the radical inverse beside
// the second Sobol' dimension), digitally shifted per table from a fixed seed, which keeps every
// prefix's strata.
#pragma once

#include <array>
#include <cstdint>

namespace qm::vessa {

inline constexpr int kSamplerTables = 64;
inline constexpr int kSamplerLatticeSide = 64;
inline constexpr int kSamplerTablePoints = kSamplerLatticeSide * kSamplerLatticeSide;

struct LatticePoint {
    uint16_t x, y;  // each in 0..63
};

std::array<LatticePoint, kSamplerTablePoints> samplerTable(int table);

}  // namespace qm::vessa
