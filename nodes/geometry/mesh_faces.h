#pragma once

#include <span>
#include <vector>

#include "corelib/buf_ref.h"
#include "corelib/math_types.h"
#include "corelib/types.h"
#include "sdk/model/input.h"

// A mesh node's faces and per-vertex buffers as the geometry modifiers read them.
namespace qm::vessa_sdk::nodes {

// More triangles than corner ids of 32 bits (four per triangle) can name.
inline constexpr uint64 kMaxMeshTriangles = uint64{1} << 30;

// `buffer` as float triples (sdk/model/buffer_views.h for the rule); the flag is cleared.
BufRef bufferAsVec3f(const BufRef& buffer);

// The stored buffer of `input` (no connection followed) as float triples; empty for a missing
// input or one that holds no buffer.
BufRef inputAsVec3f(const impl::Input* input);

// The float triples of a view, when they lie one after another in memory; empty otherwise.
std::span<math::Vec3f> packedVec3f(const BufRef& view);

// The mesh's faces as triangles: its `polygons` (four indices each; a triangle repeats its third
// index, a quad a, b, c, d gives a, b, c and a, c, d), or, when it has no polygons, its older
// `triangles` buffer of index triples. False, with `out` empty, when that gives no triangle or
// kMaxMeshTriangles or more.
bool meshTriangles(const impl::Input* polygons, const impl::Input* triangles,
                   std::vector<math::Vec3u>& out);

}  // namespace qm::vessa_sdk::nodes
