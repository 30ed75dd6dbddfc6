#pragma once

#include "corelib/string.h"
#include "corelib/types.h"

namespace qm::vessa_sdk::nodes {

// The codes of the projection and space names of 3D textures, their positions in the
// definitions' enum lists; names compare ignoring case. Any other projection is surface (0), any
// other space uniform (1).
int32 parseProjection(const String& name);
constexpr int32 kSurfaceProjectionCode = 0;
constexpr int32 kWorldSpaceCode = 2;
int32 parseSpace(const String& name);

}  // namespace qm::vessa_sdk::nodes
