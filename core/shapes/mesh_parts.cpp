/*
 * Adds up polygon areas from two triangles, and stretches a per-polygon material table to match
 * the faces that subdivision makes; both accept a triangle written as a quad with its last corner
 * repeated.
 */
#include "core/shapes/mesh_parts.h"

#include <algorithm>

#include "corelib/log.h"

namespace qm::vessa {

float polygonArea(const float3& p0, const float3& p1, const float3& p2, const float3& p3) {
    return (float3::length(float3::cross(p1 - p0, p2 - p0)) +
            float3::length(float3::cross(p2 - p0, p3 - p0))) *
           0.5f;
}

void expandPartTable(Vector<Material*>& table, const Vector<math::Vec4u>& polygons, uint64 level) {
    if (level == 0) return;
    // Levels come from four bits; past 15 the face counts alone would overflow.
    const uint64 shift = 2 * std::min<uint64>(level, 15);
    const auto facesOf = [&](const math::Vec4u& polygon) {
        // At level 2 the shift is 4: a quad makes 16 faces and a triangle 3 * 4 = 12. The shift -
        // 2 would wrap at level 0, which has already returned.
        return polygon.w == polygon.z ? 3 * (uint64(1) << (shift - 2)) : uint64(1) << shift;
    };
    const uint64 kept = std::min<uint64>(table.size(), polygons.size());
    uint64 faces = 0;
    for (uint64 j = 0; j < kept; ++j) faces += facesOf(polygons[j]);
    Vector<Material*> wide;
    if (!wide.create(faces)) {
        logError("No memory to widen %llu part materials", static_cast<unsigned long long>(faces));
        return;
    }
    uint64 next = 0;
    for (uint64 j = 0; j < kept; ++j) {
        const uint64 count = facesOf(polygons[j]);
        std::fill_n(wide.data() + next, count, table[j]);
        next += count;
    }
    table = std::move(wide);
}

}  // namespace qm::vessa
