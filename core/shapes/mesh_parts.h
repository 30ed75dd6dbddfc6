#pragma once

#include "core/geometry/ray_records.h"
#include "corelib/vessa_vector.h"

namespace qm::vessa {

class Material;

// The area of the polygon (p0, p1, p2, p3) over its two halves split along p0-p2; a triangle
// written with p3 = p2 has no second half.
float polygonArea(const float3& p0, const float3& p1, const float3& p2, const float3& p3);

// Widens a per-polygon material table to the faces that uniform subdivision to `level` (at
// least 1) makes: 4^level per quad, 3 * 4^(level - 1) per triangle, each face taking its
// polygon's entry. The table ends after the faces of the last polygon it had an entry for:
// faces past it resolve to the instance's default material anyway. Unchanged when the wider table
// can't be had.
void expandPartTable(Vector<Material*>& table, const Vector<math::Vec4u>& polygons, uint64 level);

}  // namespace qm::vessa
