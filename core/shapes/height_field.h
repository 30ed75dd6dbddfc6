#pragma once

#include "core/geometry/ray_records.h"
#include "corelib/vessa_vector.h"

namespace qm::vessa {
class HeightMap;
}

namespace qm::vessa::Geometry {

// A regular grid of W x H points over the unit square centred on the origin (row 0 at
// y = +0.5), lifted to the map's heights in z, with UVs, normals from central differences,
// tangents along +u and two triangles per cell. With `wrapped` the map repeats at its edges.
//
// False, with every array empty, when the map has fewer than two samples in either direction
// (the grid would have no spacing) or an array can't be had.
bool buildHeightFieldMesh(Vector<float3>& points, Vector<float3>& normals, Vector<float4>& tangents,
                          Vector<float2>& uvs, Vector<math::Vec3u>& triangles, const HeightMap& map,
                          bool wrapped);

}  // namespace qm::vessa::Geometry
