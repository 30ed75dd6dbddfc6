// The process-wide tables of the multiple-scattering compensation: per roughness row and view
// cosine column, the share E of visible-normal reflections that leave above the surface and the
// weight M a lobe adds for the energy single scattering loses; the dielectric tables hold one
// 256 x 256 slice per value of a fixed grid of index ratios. Built once from the embedded
// blocks, read without locks afterwards.
#pragma once

#include <cstdint>

#include "core/geometry/ray_records.h"
#include "corelib/ds_vector.h"

namespace qm::vessa {

inline constexpr int kMsSide = 256;                   // rows (roughness) and columns (cosine)
inline constexpr int kMsEntries = kMsSide * kMsSide;  // one slice
inline constexpr int kIorSlices = 16;
inline constexpr int kIorGridIndexSize = 128;

// Row or column of x in steps of 1/256: trunc(x x 256), and 255 for anything that is not in
// [0, 256) after truncation (negative, 1 or more, infinite or NaN).
int msIndex(float x);
int msIndex(double x);

// The grid of index ratios G[k] = 1.0001^(866.48 (k + 1)) in single precision, and the coarse
// index that speeds up the search of the first grid value above a ratio.
const float (&msIorGrid())[kIorSlices];
const uint8_t (&msIorGridIndex())[kIorGridIndexSize];

// The slice of the first grid value above a ratio of 1 or more (15 from G[14] on); 0 for a ratio
// below 1 or NaN, which no caller should pass.
int iorSlice(float ratio);

// The built tables: (E, M) pairs at r x 256 + c (+ j x 65,536 in the dielectric ones). Null until
// a build succeeded.
struct MsTables {
    const float2* conductorCos = nullptr;     // (E, M1): M with the light's cosine factor
    const float2* conductor = nullptr;        // (E, M2): M without it
    const float2* dielectricEnter = nullptr;  // entering the higher index
    const float2* dielectricExit = nullptr;   // leaving it
};
const MsTables& msTables();

// Decodes the unpacked conductor block (one raw block of 65,536 (E, M1, M2) float records) and
// the unpacked dielectric block (32 raw blocks of 65,536 floats, two per slice) into the tables.
// Every raw block must be a zlib block that inflates to its exact size: otherwise the tables are
// left as they were and one error naming the block is logged. Not thread-safe: the builder calls
// it under the process-wide table lock (tests call it directly).
bool decodeMsTables(const ds::Vector<unsigned char>& conductorBlock,
                    const ds::Vector<unsigned char>& dielectricBlock);

// The other way: `bytes` as one raw zlib block of the core format, as the table generator packs
// them. Empty when compression fails.
ds::Vector<unsigned char> packRawZlibBlock(const void* data, uint64 bytes);
// The raw zlib block at `offset` of `blocks`, inflated to exactly `bytes` (more than 0), and
// `offset` moved past it; empty (offset unchanged) when it is not such a block.
ds::Vector<unsigned char> unpackRawZlibBlock(const ds::Vector<unsigned char>& blocks,
                                             uint64& offset, uint64 bytes);

}  // namespace qm::vessa
