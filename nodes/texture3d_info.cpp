/*
 * Derives placement codes and a decomposed transform from the inputs, without a shading context.
 */
#include "nodes/texture3d_info.h"

#include "nodes/parse_modes.h"
#include "nodes/xform_math.h"
#include "sdk/api/interfaces/i_input.h"

namespace qm::vessa_sdk::nodes {

void Texture3dPlacement::parseModes() {
    spaceCode = parseSpace(space.current(nullptr));
    projectionCode = parseProjection(projection.current(nullptr));
    // A later change to the cached matrix needs another call.
    mapping = math::toXform(xform.value);
}

}  // namespace qm::vessa_sdk::nodes
