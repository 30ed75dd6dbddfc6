// A wavy height field of a million triangles and incoherent rays at it, for the benchmarks that
// trace a large mesh.
#pragma once

#include <cmath>
#include <random>
#include <vector>

#include "core/shapes/mesh.h"
#include "core/testing/surface_test_support.h"

namespace qm::vessa::testing {

constexpr uint32 kWavyFieldCells = 708;  // 2 * 708^2 = 1,002,528 triangles

// The unit square as a wavy height field of kWavyFieldCells^2 cells, two triangles each, with
// vertex normals.
inline Mesh* newWavyField() {
    auto* m = new Mesh;
    const uint32 cells = kWavyFieldCells, n = cells + 1;
    m->points.create(n * n);
    m->normals.create(n * n);
    m->triangles.create(2 * cells * cells);
    for (uint32 i = 0; i < n; ++i)
        for (uint32 j = 0; j < n; ++j) {
            const float x = float(j) / cells, y = float(i) / cells;
            m->points[i * n + j] = float3(x, y, 0.05f * std::sin(40 * x) * std::cos(30 * y));
            m->normals[i * n + j] = float3(0, 0, 1);
        }
    for (uint32 i = 0; i < cells; ++i)
        for (uint32 j = 0; j < cells; ++j) {
            const uint32 a = i * n + j, cell = i * cells + j;
            m->triangles[2 * cell] = math::Vec3u(a, a + 1, a + n);
            m->triangles[2 * cell + 1] = math::Vec3u(a + 1, a + n + 1, a + n);
        }
    return m;
}

// Rays from random points above the field toward random points on it.
inline std::vector<RTCRayHit> raysAtWavyField(int count) {
    std::mt19937 random(5);
    std::uniform_real_distribution<float> uniform(0, 1);
    std::vector<RTCRayHit> rays(count);
    for (RTCRayHit& q : rays) {
        const float3 origin(uniform(random), uniform(random), 1);
        q = rayQuery(origin, float3(uniform(random), uniform(random), 0) - origin);
    }
    return rays;
}

}  // namespace qm::vessa::testing
