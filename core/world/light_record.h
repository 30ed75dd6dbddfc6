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

// A placed quad light: its corners (local (-w/2, -h/2), (w/2, -h/2), (-w/2, h/2), (w/2, h/2)),
// centre, unit axes and edge lengths in the world.
struct QuadLightFrame {
    float3 corners[4];
    float3 centre;
    float3 axisX, axisY, axisZ;
    float extentX = 0, extentY = 0;
};

// The light data of one emitter instance: first the table fields the render-world build writes,
// then the placed surface's own light data.
struct LightRecord {
    Instance* instance = nullptr;
    Material* material = nullptr;
    float sceneRadius = 0;
    int32 directionalIndex = -1;
    int32 lightIndex = -1;   // position in the sampled table, -1 in the other one
    int32 group = -1;        // Live Lights group, -1 for none
    uint32 directional = 0;  // 1 for a sun or a directional light

    // Meshes of at most kLightTriangles triangles sample near triangles by solid angle.
    static constexpr uint32 kLightTriangles = 32;
    LightTriangle triangles[kLightTriangles];
    Vector<float> areas;  // world area of each primitive
    float3 centre;
    float3 normal;
    QuadLightFrame quad;
    float totalArea = 0;
    float inverseArea = 0;
};

}  // namespace qm::vessa
