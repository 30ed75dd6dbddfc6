/*
 * Checks what a path to a leaf becomes in the scene: the keys, flag word, transform, element
 * index, surface and material of its instances. The fixture hangs one mesh under two transforms
 * and an instancer, so the same leaf is reached by three paths. Tests pass such paths to the
 * inherited add and look the results up by key. The success flag, unseen keys and element matrices
 * are fixture state that tests change between calls, so statement order matters. The closing tests
 * call readRenderFlags and sortNodesByPriority directly.
 */
#include "core/engine/path_instances.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/camera/grass.h"
#include "core/shapes/mesh.h"
#include "core/testing/geometry_scene_test_support.h"
#include "corelib/log.h"

namespace qm::vessa {
namespace {

TEST(InstanceKeys, CombineWrapsIn64Bits) {
    // Expected values from Python's unbounded integers masked to 64 bits.
    EXPECT_EQ(combineKey(1, 0), 0x9e3779f8u);
    // The sum passes bit 63 here: 0x9e3779ba + 0xffffffffffffffc0 + 0x3fffffffffffffff leaves
    // 0x400000009e377979 once the carry is dropped, and the xor with all ones inverts it.
    EXPECT_EQ(combineKey(~uint64(0), 1), 0xbfffffff61c88686u);
    EXPECT_EQ(combineKey(0xdeadbeefcafef00du, 7), 0x3db695409a4dc90eu);
}

struct PathInstances : testing::PlacedInstancesFixture {
    vessa_sdk::Node first, second, instancer, mesh;

    void SetUp() override {
        PlacedInstancesFixture::SetUp();
        first = under(world, "xform", "first");
        second = under(world, "xform", "second");
        instancer = under(world, "instancer", "scatter");
        setMatrix(first, math::Mat4d::translation(1, 0, 0));
        setMatrix(second, math::Mat4d::translation(0, 2, 0));
        for (int k = 0; k < 3; ++k) {
            // Elements sit at z = 10, 20 and 30, so a transform tells which element it came from.
            math::Mat4f element = math::Mat4f::translation(0, 0, float(10 * (k + 1)));
            elements.push_back(element);
        }
        setInstances(instancer, elements);
        mesh = under(first, "mesh", "shape");
        // One mesh node gets three parents, so a later change to it, such as a grass link, shows
        // on all three paths.
        EXPECT_TRUE(mesh.parentTo(second));
        EXPECT_TRUE(mesh.parentTo(instancer));
        surfaceOf(mesh);
    }
    vessa_sdk::Path pathVia(const vessa_sdk::Node& parent) const {
        return pathThrough(parent, mesh);
    }
};

TEST_F(PathInstances, KeysFlagsAndElementsOfEveryPath) {
    const vessa_sdk::Path viaFirst = pathVia(first), viaSecond = pathVia(second),
                          viaInstancer = pathVia(instancer);
    const uint64 h = viaInstancer.hash();
    const std::vector<uint64> elementKeys = {combineKey(h, 0), combineKey(h, 1), combineKey(h, 2)};
    for (uint64 key : elementKeys) unseen.add(key);
    unseen.add(viaFirst.hash());

    ASSERT_TRUE(add(viaFirst));
    // Given a material and true, this path gains kHasMaterial below: 0x17c + 0x2000 = 0x217c.
    ASSERT_TRUE(add(viaSecond, scene->materials[0], true));
    ASSERT_TRUE(add(viaInstancer));
    EXPECT_TRUE(success);
    EXPECT_EQ(scene->pathInstanceKeys(viaFirst), std::vector<uint64>{viaFirst.hash()});
    EXPECT_EQ(scene->pathInstanceKeys(viaInstancer), elementKeys);

    Instance* a = filed(viaFirst.hash());
    Instance* b = filed(viaSecond.hash());
    ASSERT_TRUE(a && b);
    // 0x100 is the visibility byte 1 shifted up by eight bits; 0x7c is the five default bits, 0x4
    // through 0x40, without kCaptureShadows.
    EXPECT_EQ(a->flags, 0x17cu);
    EXPECT_EQ(b->flags, 0x217cu);
    EXPECT_EQ(a->elementIndex, -1);
    // Node matrices keep the translation in the last row and instances in the last column, hence
    // the transpose.
    EXPECT_EQ(a->transform, math::Mat4d::transpose(math::Mat4d::translation(1, 0, 0)));
    for (int64 k = 0; k < 3; ++k) {
        Instance* element = filed(elementKeys[uint64(k)]);
        ASSERT_NE(element, nullptr);
        EXPECT_EQ(element->elementIndex, k);
        EXPECT_EQ(element->transform,
                  math::Mat4d::transpose(math::Mat4d::translation(0, 0, double(10 * (k + 1)))));
    }
    // The elements are seen here; an ordinary path's key is left to the path update.
    EXPECT_EQ(unseen.remaining(), std::vector<uint64>{viaFirst.hash()});
    EXPECT_EQ(scene->instances.size(), 15u);

    // A second run refreshes the same objects, the elements found one after another.
    std::vector<Instance*> placed;
    // Pointers are kept as well as keys, so that a refreshed instance can be told from one made
    // anew under the same key.
    for (uint64 key : elementKeys) placed.push_back(filed(key));
    ASSERT_TRUE(add(viaFirst));
    ASSERT_TRUE(add(viaInstancer));
    EXPECT_EQ(filed(viaFirst.hash()), a);
    for (uint64 k = 0; k < 3; ++k) EXPECT_EQ(filed(elementKeys[k]), placed[k]);
    EXPECT_EQ(scene->instances.size(), 15u);

    // A "cut" on the parent's render flags adds both Boolean bits.
    const vessa_sdk::Node flags = sdk.createNode("renderFlags", "flags");
    flags["boolean"].setString("cut");
    first["renderFlags"].setNode(flags);
    ASSERT_TRUE(add(viaFirst));
    // The old pointer reads the new word, so the flags were rewritten in place: 0x17c | 0x1800 =
    // 0x197c.
    EXPECT_EQ(a->flags, 0x197cu);
}

// The progress reports of `action`, as a host's log subscriber receives them.
std::vector<std::string> progressOf(const std::function<void()>& action) {
    std::vector<std::string> reports;
    subscribeLog(&reports, [](void* ctx, LogType type, const char* text) {
        if (type == LogType::Progress) static_cast<std::vector<std::string>*>(ctx)->push_back(text);
    });
    flushStartupMessages();
    reports.clear();
    action();
    // The subscriber holds a pointer to the local vector, so it has to go before the function
    // returns.
    unsubscribeLog(&reports);
    return reports;
}

TEST_F(PathInstances, AnInstancerReportsItsElementsUnderItsType) {
    const std::vector<std::string> reports =
        progressOf([&] { EXPECT_TRUE(add(pathVia(instancer))); });
    // The node is named scatter, so the text shows that the type is reported; the three elements
    // add no reports of their own.
    EXPECT_EQ(reports, (std::vector<std::string>{"0|Update instancer", "1|"}));
}

TEST_F(PathInstances, AProxyMeshPlacesItsFrameFirstUnderAnInstancerToo) {
    auto* surface = static_cast<Mesh*>(scene->surfaceMap.find(mesh)->value);
    surface->settings.renderAs = "box";
    const math::Mat4d frame = math::Mat4d::scale(2, 3, 4);
    surface->settings.boxFrame = frame;
    using math::operator*;
    ASSERT_TRUE(add(pathVia(first)));
    ASSERT_TRUE(add(pathVia(instancer)));
    // With row vectors the left factor acts first: the mesh is scaled by (2, 3, 4) and then moved
    // by 1 in x. In the other order the offset would be scaled to 2.
    EXPECT_EQ(filed(pathVia(first).hash())->transform,
              math::Mat4d::transpose(frame * math::Mat4d::translation(1, 0, 0)));
    const uint64 h = pathVia(instancer).hash();
    EXPECT_EQ(filed(combineKey(h, 1))->transform,
              math::Mat4d::transpose(frame * math::Mat4d::translation(0, 0, 20)));
}

TEST_F(PathInstances, GrassKeysFollowTheirMeshKeys) {
    const vessa_sdk::Node grass = sdk.createNode("grass", "lawn");
    mesh["grass"].setNode(grass);
    const vessa_sdk::Path path = pathVia(instancer);
    const uint64 g = grass.hash();
    const uint64 k0 = combineKey(path.hash(), 0), k1 = combineKey(path.hash(), 1),
                 k2 = combineKey(path.hash(), 2);
    // A grass key is its mesh instance's key combined with the grass node's hash, and it directly
    // follows that mesh key in the list.
    EXPECT_EQ(
        scene->pathInstanceKeys(path),
        (std::vector<uint64>{k0, combineKey(k0, g), k1, combineKey(k1, g), k2, combineKey(k2, g)}));
    EXPECT_EQ(scene->pathInstanceKeys(pathVia(first)),
              (std::vector<uint64>{pathVia(first).hash(), combineKey(pathVia(first).hash(), g)}));
}

TEST_F(PathInstances, GrassInstancesGrowOnEveryMeshInstanceWithTheGrassMaterial) {
    const vessa_sdk::Node grass = sdk.createNode("grass", "lawn");
    const vessa_sdk::Node paint = sdk.createNode("emitter", "paint");
    Material* grassMaterial = scene->createMaterial(paint);
    grass["material"].setNode(paint);
    mesh["grass"].setNode(grass);
    Surface* lawn = scene->createGrass();
    // The grass surface is filed under the mesh node, not under the grass node.
    scene->grassSurfaceMap.set(mesh, lawn);
    const vessa_sdk::Path path = pathVia(instancer);
    // Three mesh keys and three grass keys go in; add has to produce all six for the set to end up
    // empty.
    for (uint64 key : scene->pathInstanceKeys(path)) unseen.add(key);
    ASSERT_TRUE(add(path));
    EXPECT_EQ(unseen.size(), 0u);
    for (int64 k = 0; k < 3; ++k) {
        Instance* blades = filed(combineKey(combineKey(path.hash(), uint64(k)), grass.hash()));
        ASSERT_NE(blades, nullptr);
        EXPECT_EQ(blades->surface, lawn);
        EXPECT_EQ(blades->material, grassMaterial);
        EXPECT_EQ(blades->elementIndex, k);
    }
}

TEST_F(PathInstances, LightsClipPlanesBlobsAndFailures) {
    const vessa_sdk::Node lamp = under(world, "pointLight", "lamp");
    surfaceOf(lamp);
    PartMaterialMap parts;
    parts[scene->materials[1]].push_back(0);
    ASSERT_TRUE(add(world.firstPathTo(lamp), nullptr, false, parts));
    Instance* light = filed(world.firstPathTo(lamp).hash());
    ASSERT_NE(light, nullptr);
    // The light gets kHasMaterial although the call passes false, and the part materials handed in
    // are dropped.
    EXPECT_EQ(light->flags, 0x217cu);
    EXPECT_EQ(light->partMaterials.size(), 0u);

    // A blob system, which the factory gives no surface, places nothing and says nothing.
    const vessa_sdk::Node blob = under(world, "blobSystem", "blob");
    const uint64 before = scene->instances.size();
    EXPECT_EQ(logOf([&] { EXPECT_TRUE(add(world.firstPathTo(blob))); }), "");
    EXPECT_EQ(scene->instances.size(), before);
    EXPECT_TRUE(success);

    // The answer is what add returns, and succeeds is what the success flag holds afterwards; they
    // differ in both cases. A missing surface returns false and leaves success alone, while an
    // unknown type returns true and clears it.
    struct Case {
        const char* type;
        bool filedSurface;
        bool answer;
        bool succeeds;
        const char* logged;
    };
    const Case cases[] = {
        {"disk", false, false, true, "Intersector for node disk not found."},
        {"oddGeometry", true, true, false, "Unknown procedural type: oddGeometry"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        success = true;
        const vessa_sdk::Node leaf = under(world, c.type, c.type);
        // Lending the lamp's surface gets this leaf past the surface lookup, so that its type is
        // what fails.
        if (c.filedSurface) scene->surfaceMap.set(leaf, scene->surfaceMap.find(lamp)->value);
        const std::string log = logOf([&] { EXPECT_EQ(add(world.firstPathTo(leaf)), c.answer); });
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        EXPECT_EQ(success, c.succeeds);
        EXPECT_EQ(scene->instances.size(), before);
    }

    scene->materials.reset();
    const std::string log = logOf([&] { EXPECT_FALSE(add(pathVia(first))); });
    EXPECT_NE(log.find("Cannot get material for world|first|shape as there are zero materials."),
              std::string::npos)
        << log;
    scene->reserveFixedSlots();
}

TEST_F(PathInstances, AnInstancerWithoutMatricesMakesNothing) {
    elements.clear();
    setInstances(instancer, elements);
    const uint64 before = scene->instances.size();
    // Having nothing to place is no failure: add answers true, and no key is listed, not even the
    // path's own hash.
    EXPECT_TRUE(add(pathVia(instancer)));
    EXPECT_EQ(scene->instances.size(), before);
    EXPECT_TRUE(scene->pathInstanceKeys(pathVia(instancer)).empty());
}

using RenderFlags = testing::GeometrySceneFixture;

TEST_F(RenderFlags, WordFromTheParentsRenderFlagsNode) {
    struct Case {
        const char* input;
        bool on;
        const char* boolean;
        uint32 word;
    };
    // Each word starts from 0x17c. For "remove" with indirect visibility off it is 0x17c - 0x20 +
    // 0x400 = 0x55c. Operation names are case-sensitive, so "Cut" adds nothing.
    const Case cases[] = {
        {nullptr, false, "none", 0x17c},
        {"visibleToCamera", false, "none", 0x178},
        {"visibleToIndirect", false, "remove", 0x55c},
        {nullptr, false, "subtract", 0x97c},
        {nullptr, false, "cut", 0x197c},
        {nullptr, false, "Cut", 0x17c},
    };
    const vessa_sdk::Node parent = under(world, "xform", "parent");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.boolean);
        // A new node per case replaces the link of the one before, so switched-off bits do not
        // carry over.
        const vessa_sdk::Node flags = sdk.createNode("renderFlags");
        if (c.input) flags[c.input].setBool(c.on);
        flags["boolean"].setString(c.boolean);
        parent["renderFlags"].setNode(flags);
        EXPECT_EQ(readRenderFlags(parent, 1, false), c.word);
    }
    // A null parent gives the default bits: visibility 0 with a material is 0x7c | 0x2000, and
    // visibility 3 without one is 0x300 | 0x7c.
    EXPECT_EQ(readRenderFlags(vessa_sdk::Node(), 0, true), 0x207cu);
    EXPECT_EQ(readRenderFlags(vessa_sdk::Node(), 3, false), 0x37cu);
}

TEST_F(RenderFlags, ModifiersSortByPriorityHighestFirst) {
    vessa_sdk::NodeVector nodes;
    // The order is neither ascending nor descending, so an untouched or merely reversed list would
    // fail.
    for (int64 priority : {1, 5, 3}) {
        vessa_sdk::Node made = sdk.createNode("modifier");
        made["priority"].setInt(priority);
        nodes.push_back(made);
    }
    sortNodesByPriority(nodes);
    std::vector<int64> order;
    for (const vessa_sdk::Node& made : nodes) order.push_back(made["priority"].asInt(false));
    EXPECT_EQ(order, (std::vector<int64>{5, 3, 1}));
}

}  // namespace
}  // namespace qm::vessa
