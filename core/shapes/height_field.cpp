/*
 * Fills the caller's five arrays in three passes: positions, UVs and normals first, then tangents
 * taken from the finished positions, then triangle indices. Point k is column + row * w in all of
 * them. A failure releases the five arrays together, so the caller is not left with arrays of
 * different lengths.
 */
#include "core/shapes/height_field.h"

#include <cmath>

#include "core/image/height_map.h"
#include "corelib/log_dev.h"

namespace qm::vessa::Geometry {

namespace {

void releaseAll(Vector<float3>& points, Vector<float3>& normals, Vector<float4>& tangents,
                Vector<float2>& uvs, Vector<math::Vec3u>& triangles) {
    points.release();
    normals.release();
    tangents.release();
    uvs.release();
    triangles.release();
}

}  // namespace

bool buildHeightFieldMesh(Vector<float3>& points, Vector<float3>& normals, Vector<float4>& tangents,
                          Vector<float2>& uvs, Vector<math::Vec3u>& triangles, const HeightMap& map,
                          bool wrapped) {
    const ImageFloat& heights = map.heights;
    const uint64 w = heights.width, h = heights.height;
    if (w < 2 || h < 2) {
        releaseAll(points, normals, tangents, uvs, triangles);
        return false;
    }
    const uint64 n = w * h;
    if (!points.create(n) || !normals.create(n) || !tangents.create(n) || !uvs.create(n) ||
        !triangles.create(2 * (w - 1) * (h - 1))) {
        logDevError("height field of %llu x %llu samples: no memory",
                    static_cast<unsigned long long>(w), static_cast<unsigned long long>(h));
        releaseAll(points, normals, tangents, uvs, triangles);
        return false;
    }
    // The size check above keeps both divisors at least 1. With w = 5, sx is 0.25 and x runs from
    // -0.5 to 0.5.
    const float sx = 1.0f / float(w - 1), sy = 1.0f / float(h - 1);
    const auto height = [&](int64 j, int64 i) {
        return wrapped ? heights.sampleBilinearClamped(j, i) : heights.atClamped(j, i);
    };
    for (uint64 i = 0; i < h; ++i)
        for (uint64 j = 0; j < w; ++j) {
            const uint64 k = j + i * w;
            const float z = wrapped ? heights.sampleBilinearWrapped(float(j), float(i))
                                    : heights.at(uint32(j), uint32(i));
            points[k] = float3(sx * float(j) - 0.5f, 0.5f - sy * float(i), z);
            uvs[k] = float2(sx * float(j), 1 - sy * float(i));
            // Signed indices, because column 0 and row 0 ask for a neighbour at -1, which would
            // wrap round in uint64.
            const int64 c = int64(j), r = int64(i);
            // These are negated slopes, as the normal of z = f(x, y) is (-dz/dx, -dz/dy, 1). With
            // sx = 0.25, heights of 0.2 on the left and 0.4 on the right give (0.2 - 0.4) * 0.5 /
            // 0.25 = -0.4. The rows are subtracted the other way round because y falls as the row
            // grows.
            const float dx = (height(c - 1, r) - height(c + 1, r)) * 0.5f / sx;
            const float dy = (height(c, r + 1) - height(c, r - 1)) * 0.5f / sy;
            normals[k] = float3(dx, dy, 1) * (1 / std::sqrt(dx * dx + dy * dy + 1));
        }
    // Tangents along +u; the last column and row have no next point and copy their neighbour.
    for (uint64 i = 0; i < h; ++i)
        for (uint64 j = 0; j < w; ++j) {
            const uint64 k = j + i * w;
            // Copies read points already visited: the bottom right corner takes the tangent above
            // it, itself copied from the left.
            if (i == h - 1) {
                tangents[k] = tangents[k - w];
            } else if (j == w - 1) {
                tangents[k] = tangents[k - 1];
            } else {
                const float3 d = (points[k + 1] - points[k]) * (1 / sx);
                tangents[k] = float4(d.x, d.y, d.z, 0);
            }
        }
    for (uint64 row = 0; row + 1 < h; ++row)
        for (uint64 column = 0; column + 1 < w; ++column) {
            const uint64 cell = column + row * (w - 1);
            const uint32 top = uint32(column + row * w), bottom = uint32(column + (row + 1) * w);
            triangles[2 * cell] = math::Vec3u(top, top + 1, bottom);
            triangles[2 * cell + 1] = math::Vec3u(top + 1, bottom + 1, bottom);
        }
    return true;
}

}  // namespace qm::vessa::Geometry
