#include "nodes/texture3d_info.h"

#include "nodes/parse_modes.h"
#include "sdk/api/interfaces/i_input.h"

namespace qm::vessa_sdk::nodes {

template <>
String InputInfo<String>::current(EvalCtx* ctx) const {
    String text;
    if (!constant && input && input->asString(text, true, ctx)) return text;
    return value;
}

void Texture3dInfo::parseModes() {
    spaceCode = parseSpace(space.current(nullptr));
    projectionCode = parseProjection(projection.current(nullptr));
}

}  // namespace qm::vessa_sdk::nodes
