#pragma once

#include "core/shapes/analytic.h"

namespace qm::vessa {

// An axis-aligned box about the local origin whose edges and corners are rounded with one
// radius, kept as a table of flat faces, corner spheres and edge quarter-cylinders.
class BevelBox {
public:
    // Region identifiers carried in a hit's primitive id.
    static constexpr int kFirstCorner = 6;
    static constexpr int kFirstEdge = 14;
    static constexpr int kRegionCount = 26;

    // Rebuilds the table. Negative sizes count as their magnitude; a non-finite size or radius
    // leaves an empty box (no bounds, no hits) and answers false.
    bool set(float sx, float sy, float sz, float radius, bool relative, uint32 topMode);
    // -size/2 to size/2, or an empty box.
    void bounds(float out[6]) const;
    math::Aabbf box() const;
    // The region of the closest hit with tnear < t < limit (limit lowered to it), or -1.
    int intersect(double& limit, double tnear, float3& normal, float2& uv,
                  const LaneRay& ray) const;
    // The outward normal of a face region.
    static float3 faceNormal(int region);
    // The texture coordinates of a hit on `region` with the region's own (u, v).
    float2 textureUv(int region, const float2& uv) const;
    // The exact local point of an edge hit from its normal and (u, v).
    double3 edgePoint(int region, const float3& normal, const float2& uv) const;

    float size[3] = {};
    float r = 0;
    float flat[3] = {};  // (h - r) / h per axis
    float corners[8][4] = {};
    float cells[8][3] = {};
    float faces[6][3][3] = {};
    float edges[12][5] = {};  // centre, radius, length
    float bisectors[12][3] = {};
    int32 singleFace = -1;
    bool relative = false;
    uint32 topMode = 0;
    bool empty = false;

private:
    bool hitFace(int face, double& limit, double tnear, float2& uv, const LaneRay& ray) const;
    bool hitCorner(int corner, double& limit, double tnear, float3& normal, float2& uv,
                   const LaneRay& ray) const;
    bool hitEdge(int edge, double& limit, double tnear, float3& normal, float2& uv,
                 const LaneRay& ray) const;
    float2 cornerUv(int corner, const float3& normal, double dx, double dy) const;
};

}  // namespace qm::vessa
