#include "core/materials/ms_table_builder.h"

#include "core/materials/ms_blocks.h"
#include "core/materials/ms_tables.h"

namespace qm::vessa {

namespace {

// The library's own tables, from the blocks it carries.
const ScopedBsdfTableBuilder g_msTables(msTableBuilder(&msConductorBlob, &msDielectricBlob));

}  // namespace

BsdfTableBuilder msTableBuilder(MsBlockAccessor conductorBlock, MsBlockAccessor dielectricBlock) {
    return [conductorBlock, dielectricBlock] {
        return decodeMsTables(conductorBlock(), dielectricBlock());
    };
}

}  // namespace qm::vessa
