#pragma once
// The furnace scene (scenes/furnace.vsa) with its sphere made a mesh of 10^6 flat triangles, built
// through the public SDK alone: by the mesh_furnace program, which saves it for vessa_render, and
// by the time-to-error benchmark in its own process. The mesh is a UV sphere inscribed in the
// analytic one: its vertices lie on the sphere, so it is a closed convex polyhedron and keeps the
// furnace's closed form (a convex Lambert surface sees only the dome). It has no vertex normals:
// a shading normal off the face would send some bounces into the mesh itself.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <numbers>
#include <string>
#include <system_error>
#include <vector>

#include "sdk/api/vessa.h"

namespace mesh_furnace {

// Meridians and bands of the UV sphere: 2 x columns x (rows - 1) triangles, fans at the poles.
inline constexpr uint32_t kColumns = 1000;
inline constexpr uint32_t kRows = 501;
inline constexpr uint64_t kTriangles = 2ull * kColumns * (kRows - 1);

// Replaces the scene's one sphere node by a mesh of its radius wherever a transform lists it,
// then removes the sphere. False, with the reason logged, when the scene has not exactly one
// sphere, no transform lists it, or the mesh fails its check.
inline bool replaceSphereByMesh(qm::vessa_sdk::Scene scene) {
    using namespace qm;
    using namespace qm::vessa_sdk;
    const StringVector spheres = scene.nodeNames("sphere");
    if (spheres.size() != 1) {
        logError("mesh furnace: the scene holds %d sphere nodes, not one", int(spheres.size()));
        return false;
    }
    const Node sphere = scene.findNode(spheres[0]);
    const double radius = sphere.input("radius").asReal(false);

    std::vector<math::Vec3f> points;
    points.reserve(size_t(kColumns) * (kRows - 1) + 2);
    points.emplace_back(0.f, float(radius), 0.f);
    for (uint32_t row = 1; row < kRows; ++row) {
        const double polar = std::numbers::pi * row / kRows;
        for (uint32_t column = 0; column < kColumns; ++column) {
            const double azimuth = 2 * std::numbers::pi * column / kColumns;
            points.emplace_back(float(radius * std::sin(polar) * std::cos(azimuth)),
                                float(radius * std::cos(polar)),
                                float(-radius * std::sin(polar) * std::sin(azimuth)));
        }
    }
    points.emplace_back(0.f, float(-radius), 0.f);
    const uint32_t south = uint32_t(points.size() - 1);

    // Ring r (1 to rows - 1) holds the points 1 + (r - 1) x columns on. Each face winds
    // anticlockwise seen from outside; a triangle repeats its third index.
    const auto at = [](uint32_t ring, uint32_t column) {
        return 1 + (ring - 1) * kColumns + column % kColumns;
    };
    std::vector<math::Vec4u> polygons;
    polygons.reserve(kTriangles);
    for (uint32_t column = 0; column < kColumns; ++column) {
        polygons.emplace_back(0u, at(1, column), at(1, column + 1), at(1, column + 1));
        for (uint32_t ring = 1; ring + 1 < kRows; ++ring) {
            const uint32_t a = at(ring, column), b = at(ring + 1, column),
                           c = at(ring + 1, column + 1), d = at(ring, column + 1);
            polygons.emplace_back(a, b, c, c);
            polygons.emplace_back(a, c, d, d);
        }
        polygons.emplace_back(at(kRows - 1, column), south, at(kRows - 1, column + 1),
                              at(kRows - 1, column + 1));
    }

    Node mesh = scene.createNode("mesh", spheres[0] + "Mesh");
    mesh.input("polygons").setBuffer(BufRef{polygons.data(), DataType::Vec4u, polygons.size()});
    mesh.findInput("steps[0].points")
        .setBuffer(BufRef{points.data(), DataType::Pos3f, points.size()});
    const String problem = mesh.checkMesh();
    if (!problem.isEmpty()) {
        logError("mesh furnace: the mesh fails its check: %s", problem.buf());
        return false;
    }

    int replaced = 0;
    for (const String& name : scene.nodeNames("xform")) {
        const Node xform = scene.findNode(name);
        if (!xform.hasInput("children")) continue;
        const Input children = xform.input("children");
        for (uint64_t k = 0; k < children.inputCount(); ++k) {
            Input child = children.input(k);
            if (child.asNode(false) != sphere) continue;
            if (!child.setNode(mesh)) return false;
            ++replaced;
        }
    }
    if (replaced == 0) {
        logError("mesh furnace: no transform lists the sphere %s", spheres[0].buf());
        return false;
    }
    return scene.removeNode(spheres[0]);
}

// Writes the scene as `output` (the format by its extension) whole or not at all, so that a
// reader beside (a benchmark, another test run) never sees half a file; makes its folder. False,
// with the reason logged, when it cannot.
inline bool writeWhole(qm::vessa_sdk::Scene scene, const std::filesystem::path& output) {
    std::error_code error;
    if (output.has_parent_path()) std::filesystem::create_directories(output.parent_path(), error);
    // The extension stays last: the writer picks the format by it.
    std::filesystem::path part = output;
    part.replace_filename(output.stem().string() + ".writing" + std::to_string(getpid()) +
                          output.extension().string());
    const bool written = scene.write(part.c_str());
    if (written) std::filesystem::rename(part, output, error);
    if (written && !error) return true;
    std::filesystem::remove(part, error);
    qm::logError("mesh furnace: cannot write %s", output.c_str());
    return false;
}

}  // namespace mesh_furnace
