/*
 * Returns a PBR record to its unresolved state, freeing the texture set it owns.
 */
#include "nodes/framework/material_records.h"

namespace qm::vessa_sdk::nodes {

void PbrInfo::reset(bool makeNewSet) {
    outNodeName.set(String());
    resolvedPath = Path();
    for (String& source : channelSources) source = String();
    delete textureSet;
    textureSet = makeNewSet ? new PbrTextureSet() : nullptr;
}

}  // namespace qm::vessa_sdk::nodes
