// The multiple-scattering data the library carries, made by tools/bsdf_tables: each accessor
// inflates its block on the first call from any thread and keeps it for the process.
#pragma once

#include "corelib/ds_vector.h"
#include "corelib/types.h"

namespace qm::vessa {

// One raw block of 65,536 (E, M1, M2) float records, row-major 256 x 256.
const ds::Vector<unsigned char>& msConductorBlob();
uint64 msConductorBlobSize();

// 32 raw blocks of 65,536 floats, row-major 256 x 256: the dielectric weights, block 2j seen from
// index 1 onto grid ratio j, block 2j + 1 from that ratio's side.
const ds::Vector<unsigned char>& msDielectricBlob();
uint64 msDielectricBlobSize();

// 64 raw blocks, each 4,096 pairs of little-endian unsigned 16-bit lattice cells in 0..63.
const ds::Vector<unsigned char>& samplerTableBlob();
uint64 samplerTableBlobSize();

}  // namespace qm::vessa
