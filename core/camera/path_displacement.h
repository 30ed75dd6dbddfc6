#pragma once

#include "core/shapes/mesh.h"

namespace qm::vessa {

// Makes the displacement field of a mesh from its path: the displacement input evaluated through
// its node graph at each surface point, as the mesh update asks for.
std::unique_ptr<DisplacementField> makePathDisplacement(const vessa_sdk::Path& path,
                                                        const vessa_sdk::Input& input,
                                                        const math::Aabbf& bounds);

}  // namespace qm::vessa
