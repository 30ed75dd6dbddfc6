// The builder of the multiple-scattering tables that the render-world build runs once per
// process: it decodes the embedded blocks into the tables the lookups read.
#pragma once

#include "core/world/bsdf_tables.h"
#include "corelib/ds_vector.h"

namespace qm::vessa {

using MsBlockAccessor = const ds::Vector<unsigned char>& (*)();

// A builder decoding the blocks the two accessors give (the library registers one over the
// embedded blocks; tests hand it blocks of their own). It fails, naming the block, when a block
// does not decode, and then leaves the tables as they were.
BsdfTableBuilder msTableBuilder(MsBlockAccessor conductorBlock, MsBlockAccessor dielectricBlock);

}  // namespace qm::vessa
