#pragma once

#include "core/geometry/ray_records.h"
#include "corelib/vessa_vector.h"

namespace qm::vessa {

class Instance;
class Material;

// One triangle of a small emitting triangle mesh, placed in the world.
struct LightTriangle {
    float3 vertex[3];
    float3 normal;  // unit
    float3 centroid;
    float planeOffset;  // normal . vertex[0]
};

// The light data of one emitter instance: first the table fields the render-world build writes,
// then the placed surface's own light data.
struct LightRecord {
    Instance* instance = nullptr;
    Material* material = nullptr;
    double sceneRadius = 0;
    int32 directionalIndex = -1;
    int32 lightIndex = -1;
    int32 group = 0;
    bool directional = false;

    // Meshes of at most kLightTriangles triangles sample near triangles by solid angle.
    static constexpr uint32 kLightTriangles = 32;
    LightTriangle triangles[kLightTriangles];
    Vector<float> areas;  // world area of each primitive
    float3 centre;
    float3 normal;
    float totalArea = 0;
    float inverseArea = 0;
};

}  // namespace qm::vessa
