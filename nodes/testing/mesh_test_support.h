// Meshes for the tests, fuzz target and benchmarks of the geometry modifiers: a UV sphere with
// its seam split, given both as polygons and as triangles, and the buffers of a mesh node.
#pragma once

#include <cmath>
#include <numbers>
#include <vector>

#include "corelib/buf_ref.h"
#include "corelib/math_types.h"
#include "corelib/types.h"
#include "sdk/model/input.h"
#include "sdk/model/node.h"

namespace qm::vessa_sdk::testing {

struct MeshBuffers {
    std::vector<math::Vec3f> points;
    // The same faces twice: four indices per polygon (a triangle repeats its third), and the
    // older form of index triples, a quad a, b, c, d split into a, b, c and a, c, d.
    std::vector<math::Vec4u> polygons;
    std::vector<math::Vec3u> triangles;

    void addTriangle(uint32 a, uint32 b, uint32 c) {
        polygons.emplace_back(a, b, c, c);
        triangles.emplace_back(a, b, c);
    }
    void addQuad(uint32 a, uint32 b, uint32 c, uint32 d) {
        polygons.emplace_back(a, b, c, d);
        triangles.emplace_back(a, b, c);
        triangles.emplace_back(a, c, d);
    }
};

// The unit sphere cut into `segments` slices around the z axis and `rings` bands from pole to
// pole, faces turned outwards: one vertex at each pole with a fan of triangles, quads between,
// and the first column of every ring repeated as its last (the seam), so that 2 x segments x
// (rings - 1) triangles cover it. Point (ring r, column c), for r from 1 to rings - 1, is
// 1 + (r - 1) x (segments + 1) + c; the north pole is 0, the south pole the last.
inline MeshBuffers uvSphere(uint32 segments, uint32 rings) {
    MeshBuffers mesh;
    const uint32 columns = segments + 1;
    mesh.points.emplace_back(0.0f, 0.0f, 1.0f);
    for (uint32 r = 1; r < rings; ++r) {
        const double theta = std::numbers::pi * r / rings;
        for (uint32 c = 0; c < columns; ++c) {
            // The seam column takes column 0's angle exactly, so the two share their positions.
            const double phi = 2.0 * std::numbers::pi * (c % segments) / segments;
            mesh.points.emplace_back(static_cast<float>(std::sin(theta) * std::cos(phi)),
                                     static_cast<float>(std::sin(theta) * std::sin(phi)),
                                     static_cast<float>(std::cos(theta)));
        }
    }
    mesh.points.emplace_back(0.0f, 0.0f, -1.0f);
    const uint32 south = static_cast<uint32>(mesh.points.size() - 1);
    const auto at = [&](uint32 r, uint32 c) { return 1 + (r - 1) * columns + c; };
    for (uint32 c = 0; c < segments; ++c) {
        mesh.addTriangle(0, at(1, c), at(1, c + 1));
        for (uint32 r = 1; r + 1 < rings; ++r)
            mesh.addQuad(at(r, c), at(r + 1, c), at(r + 1, c + 1), at(r, c + 1));
        mesh.addTriangle(at(rings - 1, c), south, at(rings - 1, c + 1));
    }
    return mesh;
}

template <class T>
BufRef viewOf(const std::vector<T>& values, DataType type) {
    return BufRef{const_cast<T*>(values.data()), type, values.size(), sizeof(T), 0, false};
}

// Motion step `s` of a mesh node, appended (with the steps before it) when missing.
inline impl::Input* meshStep(impl::Node* mesh, uint64 s) {
    impl::Input* steps = mesh->inputByName("steps");
    while (steps->inputCount() <= s) steps->appendElement();
    return static_cast<impl::Input*>(steps->input(s));
}

inline impl::Input* stepMember(impl::Node* mesh, uint64 s, const char* name) {
    return static_cast<impl::Input*>(meshStep(mesh, s)->input(name));
}

inline void setPoints(impl::Node* mesh, uint64 s, const std::vector<math::Vec3f>& points) {
    stepMember(mesh, s, "points")->setBuffer(viewOf(points, DataType::Pos3f));
}

inline void setNormals(impl::Node* mesh, uint64 s, const std::vector<math::Vec3f>& normals) {
    stepMember(mesh, s, "normals")->setBuffer(viewOf(normals, DataType::Vec3f));
}

inline void setPolygons(impl::Node* mesh, const std::vector<math::Vec4u>& polygons) {
    mesh->inputByName("polygons")->setBuffer(viewOf(polygons, DataType::Vec4u));
}

// The older face form, which the built-in mesh type no longer defines: made ad hoc.
inline void setTriangles(impl::Node* mesh, const std::vector<math::Vec3u>& triangles) {
    auto* input = static_cast<impl::Input*>(mesh->createInput("triangles", AttrType_Buffer));
    input->setBuffer(viewOf(triangles, DataType::Vec3u));
}

// The normals of step `s` as stored.
inline std::vector<math::Vec3f> normalsOf(impl::Node* mesh, uint64 s) {
    BufRef buffer;
    if (!stepMember(mesh, s, "normals")->asBuffer(buffer, false, nullptr) || !buffer.ptr) return {};
    const auto* first = static_cast<const math::Vec3f*>(buffer.ptr);
    return std::vector<math::Vec3f>(first, first + buffer.count);
}

}  // namespace qm::vessa_sdk::testing
