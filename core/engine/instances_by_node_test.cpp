/*
 * Checks the node index against a small world of four meshes: one two xforms deep, one beside the
 * inner xform, one under a separate xform and one under an instancer. SetUp() places them, of()
 * gathers the expected instances straight from the scene's list, and the test compares these with
 * what below() returns, order included.
 */
#include "core/engine/instances_by_node.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/testing/geometry_scene_test_support.h"

namespace qm::vessa {
namespace {

// Meshes under nested xforms, under a second xform and under an instancer of three elements,
// placed by the real instance code.
struct InstancesByNodeIndex : testing::PlacedInstancesFixture {
    vessa_sdk::Node outer, inner, other, instancer, nested, beside, alone, spread;

    void SetUp() override {
        PlacedInstancesFixture::SetUp();
        outer = under(world, "xform", "outer");
        inner = under(outer, "xform", "inner");
        other = under(world, "xform", "other");
        instancer = under(world, "instancer", "scatter");
        // Offsets 0, 1 and 2 along x make three elements, so the single path to the leaf below
        // yields three instances.
        for (int k = 0; k < 3; ++k) elements.push_back(math::Mat4f::translation(float(k), 0, 0));
        setInstances(instancer, elements);
        nested = under(inner, "mesh", "nested");
        beside = under(outer, "mesh", "beside");
        alone = under(other, "mesh", "alone");
        spread = under(instancer, "mesh", "spread");
        for (const vessa_sdk::Node& leaf : {nested, beside, alone, spread}) {
            surfaceOf(leaf);
            ASSERT_TRUE(add(world.firstPathTo(leaf)));
        }
    }
    // The instances of the leaves' paths, in list order.
    std::vector<Instance*> of(std::initializer_list<vessa_sdk::Node> leaves) const {
        std::vector<Instance*> placed;
        // With the list in the outer loop the result is in list order whatever the order of the
        // leaves, which matches below() as long as indices follow positions.
        for (uint64 i = Scene::kReservedInstances; i < scene->instances.size(); ++i)
            for (const vessa_sdk::Node& leaf : leaves)
                if (scene->instances[i]->path.leaf() == leaf) placed.push_back(scene->instances[i]);
        return placed;
    }
};

TEST_F(InstancesByNodeIndex, EachNodeFindsTheInstancesBelowItOnce) {
    InstancesByNode index;
    EXPECT_FALSE(index.built());
    index.build(scene->instances, Scene::kReservedInstances);
    EXPECT_TRUE(index.built());
    ASSERT_EQ(of({spread}).size(), 3u);
    const struct {
        const char* what;
        vessa_sdk::NodeVector nodes;
        std::vector<Instance*> found;
    } rows[] = {
        {"the inner xform", {inner}, of({nested})},
        {"the outer xform, over the inner one", {outer}, of({nested, beside})},
        {"both, each instance once", {inner, outer}, of({nested, beside})},
        {"the instancer's elements", {instancer}, of({spread})},
        {"the world", {world}, of({nested, beside, alone, spread})},
        {"a null node beside another", {vessa_sdk::Node(), other}, of({alone})},
        {"a leaf places nothing", {nested}, {}},
    };
    // Whole vectors are compared, so a repeated instance, a lost one or a wrong order fails the
    // row.
    for (const auto& row : rows) EXPECT_EQ(index.below(row.nodes), row.found) << row.what;

    // Instances without a surface are not filed; a cleared index finds nothing.
    of({alone})[0]->surface = nullptr;
    // The index doesn't watch the scene, so the lost surface shows only after building again;
    // build() clears first, so the old entry can't remain.
    index.build(scene->instances, Scene::kReservedInstances);
    EXPECT_TRUE(index.below({other}).empty());
    index.clear();
    EXPECT_FALSE(index.built());
    EXPECT_TRUE(index.below({world}).empty());
}

}  // namespace
}  // namespace qm::vessa
