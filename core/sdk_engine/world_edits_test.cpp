// A host's edits reaching the engine's own render world during an interactive render: each edit
// rebuilds the own ray-tracing scene of the surfaces it changed and of no other, and rays meet
// the geometry where the edit left it.
#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/testing/engine_cube_scene_test_support.h"
#include "core/testing/held_scenes_test_support.h"
#include "core/testing/leaf_inputs_test_support.h"

namespace qm::vessa_sdk {
namespace {

using testing::setMatrix;
using vessa::float3;
using vessa::testing::HeldScenes;
using vessa::testing::setReals;

// What a ray meets first: by default one along +z from (x, y, -10).
struct Probe {
    float x, y;
    const char* leaf;  // the leaf its instance places; null for a miss
    float t;           // the distance to it
    float3 origin{x, y, -10};
    float3 direction{0, 0, 1};
    float tolerance = 1e-4f;
};

struct WorldEdits : testing::EngineCubeScene {
    void expectProbe(const Probe& probe) {
        SCOPED_TRACE(std::to_string(probe.origin.x) + ", " + std::to_string(probe.origin.y) + ", " +
                     std::to_string(probe.origin.z));
        RTCRayHit query;
        rendered().spacePartition.intersectRay(query, probe.origin, probe.direction, 0, 1e30f);
        if (!probe.leaf) {
            EXPECT_EQ(query.hit.geomID, RTC_INVALID_GEOMETRY_ID);
            return;
        }
        ASSERT_NE(query.hit.geomID, RTC_INVALID_GEOMETRY_ID);
        ASSERT_LT(query.hit.instID[0], rendered().instances.size());
        const vessa::Instance* hit = rendered().instances[query.hit.instID[0]];
        EXPECT_EQ(hit->surface->node.name(), String(probe.leaf));
        EXPECT_NEAR(query.ray.tfar, probe.t, probe.tolerance);
    }
};

TEST_F(WorldEdits, AHostsMoveRebuildsNoSurfaceAndRaysFindTheMovedCube) {
    ASSERT_TRUE(startRendering());
    const HeldScenes held(rendered());
    ASSERT_TRUE(held.holds(surfaceOf("mover")) && held.holds(surfaceOf("still")));
    for (const double y : {5.0, -3.0}) {
        SCOPED_TRACE(y);
        ASSERT_TRUE(edit([&] { setMatrix(moverXform, math::Mat4d::translation(0, y, 0)); }));
        EXPECT_TRUE(held.rebuilt().empty());
        expectProbe({0.5f, float(y), "mover", 9});
        expectProbe({0.5f, float(y) + 2.5f, nullptr, 0});
        expectProbe({10.5f, 0, "still", 9});
    }
}

TEST_F(WorldEdits, NewPointsRebuildThatMeshAlone) {
    ASSERT_TRUE(startRendering());
    const HeldScenes held(rendered());
    ASSERT_TRUE(edit([&] { reshape(mover, 2); }));
    const std::vector<const vessa::Surface*> rebuilt = held.rebuilt();
    ASSERT_EQ(rebuilt.size(), 1u);
    EXPECT_EQ(rebuilt[0], surfaceOf("mover"));
    expectProbe({1.5f, 0, "mover", 8});
    expectProbe({10.5f, 0, "still", 9});
}

// Edits of the scene's structure: the surfaces they leave in place keep their own scenes.
TEST_F(WorldEdits, AddedHiddenAndRemovedObjectsRebuildNoOtherSurface) {
    moverXform.createInput("visibility", AttrType_String).setString("visible");
    ASSERT_TRUE(startRendering());
    const struct {
        const char* what;
        std::function<void(WorldEdits&)> changes;
        Probe probe;
    } rows[] = {
        {"a cube added under the world",
         [](WorldEdits& w) {
             const Node xform = w.under(w.world, "xform", "addedXform");
             setMatrix(xform, math::Mat4d::translation(-10, 0, 0));
             w.cube(xform, "added");
         },
         {-9.5f, 0, "added", 9}},
        {"the mover hidden",
         [](WorldEdits& w) { w.moverXform.input("visibility").setString("hidden"); },
         {0.5f, 0, nullptr, 0}},
        {"the mover shown again",
         [](WorldEdits& w) { w.moverXform.input("visibility").setString("visible"); },
         {0.5f, 0, "mover", 9}},
        // Moved and given a second child in one edit: more than a move.
        {"the mover moved with a new child",
         [](WorldEdits& w) {
             setMatrix(w.moverXform, math::Mat4d::translation(0, 5, 0));
             w.cube(w.moverXform, "small", 0.5f, {3, 0, 0});
         },
         {3, 5, "small", 9.5f}},
        {"the mover taken out of the world",
         [](WorldEdits& w) { w.moverXform.unparentFrom(w.world); },
         {0.5f, 5, nullptr, 0}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const HeldScenes held(rendered());
        ASSERT_TRUE(held.holds(surfaceOf("still")));
        ASSERT_TRUE(edit([&] { row.changes(*this); }));
        EXPECT_FALSE(held.rebuilt(surfaceOf("still")));
        expectProbe(row.probe);
        expectProbe({10.5f, 0, "still", 9});
    }
}

// One leaf of a kind under an xform of its own, made with a size its probe misses and then grown
// by an edit of its own inputs until the probe meets it.
struct Kind {
    const char* type;
    std::function<void(WorldEdits&, Node leaf)> make;
    std::function<void(Node leaf)> grow;
    Probe probe;         // about the leaf's xform; its leaf is the kind's
    bool grass = false;  // the probe meets the grass grown on the leaf
};

const Kind kKinds[] = {
    {"sphere",
     [](WorldEdits&, Node leaf) { leaf.input("radius") = 0.5; },
     [](Node leaf) { leaf.input("radius") = 1.0; },
     {0.75f, 0, nullptr, 9.338562f}},
    {"box",
     [](WorldEdits&, Node leaf) {
         setReals(leaf, {{"sizeX", 1}, {"sizeY", 1}, {"sizeZ", 1}, {"radius", 0.05}});
     },
     [](Node leaf) { leaf.input("sizeX") = 2.0; },
     {0.75f, 0, nullptr, 9.5f}},
    {"plane",
     [](WorldEdits&, Node leaf) {
         setReals(leaf, {{"sizeX", 1}, {"sizeY", 1}});
     },
     [](Node leaf) { leaf.input("sizeX") = 2.0; },
     {0.75f, 0, nullptr, 10}},
    {"disk",
     [](WorldEdits&, Node leaf) { leaf.input("radius") = 0.5; },
     [](Node leaf) { leaf.input("radius") = 1.0; },
     {0.75f, 0, nullptr, 10}},
    // A hexagon with a corner on +x: its inner radius is 0.87 of its outer.
    {"polygon",
     [](WorldEdits&, Node leaf) {
         leaf.input("radius") = 0.5;
         leaf.input("sides") = 6u;
     },
     [](Node leaf) { leaf.input("radius") = 1.0; },
     {0.75f, 0, nullptr, 10}},
    // Its axis is local z; the probe meets the cap at z = -0.5.
    {"cylinder",
     [](WorldEdits&, Node leaf) {
         setReals(leaf, {{"radius", 0.5}, {"height", 1}});
     },
     [](Node leaf) { leaf.input("radius") = 1.0; },
     {0.75f, 0, nullptr, 9.5f}},
    // One straight hair standing up at the patch's centre, its balls 2 x 200 mm thick at first:
    // the probe meets the root ball of radius 0.2.
    {"spheres",
     [](WorldEdits&, Node leaf) { vessa::testing::oneStraightHair(leaf, 200); },
     [](Node leaf) { vessa::testing::oneStraightHair(leaf, 400); },
     {0.15f, 0, nullptr, 9.867712f}},
    // A square of side 4 mm grows one blade of round, straight grass, 20 cm long and then 40:
    // the probe passes its side at 30 cm.
    {"mesh",
     [](WorldEdits& w, Node leaf) {
         w.square(leaf, 0.002f);
         leaf.input("grass") = vessa::testing::oneBladeGrass(w.host, "lawn", 20);
     },
     [](Node leaf) { leaf.input("grass").asNode(false).input("length") = 40.0; },
     {0, 0, nullptr, 10, {-10, 0, 0.3f}, {1, 0, 0}, 0.05f},
     true},
};

TEST_F(WorldEdits, EachKindsEditRebuildsItsOwnSurfaceAlone) {
    // Kind k stands at y = 20 + 5 k, away from the cubes and from every other kind's probe.
    const auto at = [](uint64 k) { return float3(0, 20 + 5 * float(k), 0); };
    std::vector<Node> leaves;
    for (uint64 k = 0; k < std::size(kKinds); ++k) {
        const std::string name = std::string(kKinds[k].type) + std::to_string(k);
        const Node xform = under(world, "xform", (name + "Xform").c_str());
        setMatrix(xform, math::Mat4d::translation(at(k).x, at(k).y, at(k).z));
        leaves.push_back(under(xform, kKinds[k].type, name.c_str()));
        kKinds[k].make(*this, leaves.back());
    }
    ASSERT_TRUE(startRendering());
    for (uint64 k = 0; k < std::size(kKinds); ++k) {
        const Kind& kind = kKinds[k];
        SCOPED_TRACE(kind.type);
        const String name = leaves[k].name();
        Probe probe = kind.probe;
        probe.origin = probe.origin + at(k);
        probe.leaf = nullptr;
        expectProbe(probe);
        const HeldScenes held(rendered());
        const vessa::Surface* mesh = surfaceOf(name.buf());
        const vessa::Surface* own = mesh;
        if (kind.grass) {
            const auto* grown = rendered().grassSurfaceMap.find(rendered().sdkScene.findNode(name));
            own = grown ? grown->value : nullptr;
        }
        ASSERT_TRUE(held.holds(own));

        ASSERT_TRUE(edit([&] { kind.grow(leaves[k]); }));
        EXPECT_TRUE(held.rebuilt(own));
        // Grass grows again with the mesh it stands on.
        for (const vessa::Surface* rebuilt : held.rebuilt())
            EXPECT_TRUE(rebuilt == own || (kind.grass && rebuilt == mesh))
                << rebuilt->node.name().buf();
        probe.leaf = name.buf();
        expectProbe(probe);
    }
}

}  // namespace
}  // namespace qm::vessa_sdk
