#pragma once

// Beside the path evaluation context: a blade's connected inputs are evaluated at its root.
#include "core/geometry/frame.h"
#include "core/shapes/curve_set.h"
#include "sdk/api/path_handle.h"

namespace qm::vessa {

// The blades of a grass node over one mesh: one cubic Bézier curve per kept root, a stiff
// straight part followed by a part bent away from the root's up axis, thinning from the base
// radius to the tip radius. The same roots and inputs always give the same blades.
class Grass : public CurveSet {
public:
    // Rebuilds every blade from the scattered roots (positions, frames and 16 UVs per root, as
    // the mesh scattering gives them). False, with the grass cleared, when the frame or UV list
    // does not match the roots.
    bool createOrUpdate(const vessa_sdk::Path& path, const vessa_sdk::Node& grass,
                        const Vector<float3>& positions, const Vector<Frame>& frames,
                        const Vector<float2>& uvs);
    // Frees the curves, their control points, normals and UVs.
    void clear();

    vessa_sdk::Node grassNode;
};

}  // namespace qm::vessa
