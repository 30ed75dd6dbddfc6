#pragma once

#include <vector>

#include "corelib/types.h"
#include "sdk/mesh/obb_vectors.h"

// Convex hulls for the box searches: incremental in 3-D, monotone chain in 2-D.
namespace qm::vessa_sdk::impl::obb {

struct Vec2 {
    double x = 0, y = 0;
};

// An edge of a 3-D hull: its unit direction and the outward normals of its two faces. A box face
// flush with the edge has its normal on the arc between them.
struct HullEdge {
    Vec3 direction;
    Vec3 faceNormals[2];
};

// The hull of a point set and the directions a tight box may be flush with. A set of lower
// dimension (within a tolerance relative to its size) gives its dimension: 0 for one point, 1
// with the line's direction in `normals`, 2 with the plane's normal in `normals`.
struct Hull3 {
    int dimension = 0;
    std::vector<Vec3> vertices;
    // For each vertex of a 3-D hull, the vertices joined to it by a hull edge (indices into
    // `vertices`): walks along them reach the farthest vertex in any direction.
    std::vector<std::vector<uint32>> neighbours;
    // The unit outward normals of the faces (3-D) or the one direction of a lower dimension.
    std::vector<Vec3> normals;
    // The edges between faces that are not coplanar.
    std::vector<HullEdge> edges;
};

Hull3 convexHull(const std::vector<Vec3>& points);

// The hull's corners counter-clockwise, collinear points left out.
std::vector<Vec2> convexHull2d(std::vector<Vec2> points);

}  // namespace qm::vessa_sdk::impl::obb
