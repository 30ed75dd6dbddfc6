/*
 * Runs Scene::assignLiveLightGroups on light tables filled by hand, without a scene build, and
 * checks which group the lights and environments end in. SetUp wires instances, records,
 * environment slots and a Live Lights node together; a test then adds groups with group(), runs
 * assign(), which returns what was logged, and reads the result through groupOf() and
 * liveLightGroup. Groups are numbered from 0 in the order they are added, and sampled lights and
 * environments that none of them names share one further group after the last.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <string>

#include "core/testing/geometry_scene_test_support.h"
#include "sdk/api/input_handle.h"

namespace qm::vessa {
namespace {

using vessa_sdk::Node;

struct EnvironmentDouble : Environment {
    void setSun(Instance*) override {}
    void prepare(Scene&) override {}
    bool isProcedural() const override { return true; }
    uint32 radiance(float (&out)[8], const WavelengthSet&, const float3&) const override {
        std::fill(std::begin(out), std::end(out), 0.0f);
        return kNoCell;
    }
};

// group() appends to both of these array inputs, so the type has to be parsed before SetUp creates
// the node.
constexpr const char* kLiveLightTypes = R"({
    "liveLights": {"inputs": {"groups": {"type": "object[]",
                                         "inputs": {"elements": {"type": "node[]"}}}}}
})";

// Two sampled lamps, each a ball under its own transform with its own emitter material (the
// first one's transform under a rig), an unsampled glowing ball, a sun, and an image dome
// lighting the background and illumination slots; the other two slots hold a dome without node.
struct LiveLightAssignment : testing::GeometrySceneFixture {
    Node rig, lampXform, lampGlow, bulbXform, bulbGlow, glow, unplacedGlow, sunNode, dome, live;
    Instance *lamp = nullptr, *bulb = nullptr, *glowing = nullptr, *image = nullptr, *sun = nullptr;
    EnvironmentDouble sky, fallback;

    void SetUp() override {
        GeometrySceneFixture::SetUp();
        ASSERT_TRUE(sdk.parseDefs(kLiveLightTypes));
        scene->lights.scene = sdk;
        rig = under(world, "xform", "rig");
        lampXform = under(rig, "xform", "lampXform");
        lampXform.setDisplayName("Desk lamp");
        bulbXform = under(world, "xform", "bulbXform");
        lampGlow = sdk.createNode("emitter", "lampGlow");
        bulbGlow = sdk.createNode("emitter", "bulbGlow");
        glow = sdk.createNode("emitter", "glow");
        unplacedGlow = sdk.createNode("emitter", "unplacedGlow");
        sunNode = sdk.createNode("sun", "sun");
        dome = sdk.createNode("imageDome", "dome");

        // Instances keep the addresses of these records, so both tables get their full size first
        // and are not created again.
        ASSERT_TRUE(scene->lights.sampledLights.create(3));
        ASSERT_TRUE(scene->lights.otherEmitters.create(2));
        lamp = placeLight(under(lampXform, "sphere", "lampBall"), lampGlow, 1,
                          scene->lights.sampledLights[0]);
        bulb = placeLight(under(bulbXform, "sphere", "bulbBall"), bulbGlow, 2,
                          scene->lights.sampledLights[1]);
        glowing =
            placeLight(under(world, "sphere", "glowBall"), glow, 3, scene->lights.otherEmitters[0]);

        Surface* ball = surfaceOf(under(world, "sphere", "envBall"));
        sun = fixed(3, ball, scene->lights.sampledLights[2]);
        image = fixed(2, ball, scene->lights.otherEmitters[1]);
        EnvironmentSet& illumination = scene->environmentState.environmentSets[1];
        illumination.sunInstance = sun;
        illumination.iblInstance = image;
        sky.node = dome;
        // sky serves slots 0 and 1, but the image light hangs on slot 1. As a leftover it gets its
        // group only because the code also visits a slot whose environment an earlier slot has
        // already settled.
        scene->environmentState.environments = {&sky, &sky, &fallback, &fallback};

        Node settings = sdk.settings(true);
        settings.createInput("liveLights", vessa_sdk::AttrType_Node);
        live = sdk.createNode("liveLights", "live");
        settings["liveLights"].setNode(live);
    }

    Instance* placeLight(const Node& leaf, const Node& emitter, uint64 key, LightRecord& record) {
        Material* material = scene->createMaterial(emitter);
        EXPECT_NE(material, nullptr);
        // The path ends in the leaf, so the transform directly above it can name the instance as
        // well as its emitter material can.
        Instance* instance =
            scene->createInstance(world.firstPathTo(leaf), key, surfaceOf(leaf),
                                  math::Mat4d::scale(1, 1, 1), material, {}, true, false);
        instance->lightRecord = &record;
        record.instance = instance;
        return instance;
    }
    Instance* fixed(uint32 slot, Surface* surface, LightRecord& record) {
        Instance* instance =
            scene->placeFixedInstance(slot, vessa_sdk::Path(), 0, surface,
                                      math::Mat4d::scale(1, 1, 1), scene->materials[0], {}, 0);
        instance->lightRecord = &record;
        return instance;
    }
    void group(std::initializer_list<Node> nodes) {
        vessa_sdk::Input elements = live["groups"].appendElement()["elements"];
        for (const Node& node : nodes) elements.appendElement().setNode(node);
    }
    static int32 groupOf(const Instance* instance) { return instance->lightRecord->group; }
    std::string assign() {
        return logOf([&] { scene->assignLiveLightGroups(); });
    }
};

TEST_F(LiveLightAssignment, WithoutActiveGroupsNothingIsGroupedAndStaleGroupsGo) {
    // No run here produces group 7, so a surviving 7 shows a field that was not reset. The resets
    // have to come before the early return for an empty group list.
    const auto stale = [&] {
        for (Instance* instance : {lamp, bulb, glowing, image, sun})
            instance->lightRecord->group = 7;
        sky.liveLightGroup = fallback.liveLightGroup = 7;
        scene->lights.groupCount = 7;
    };
    // No Live Lights node at all, then a node whose only group lists nothing.
    stale();
    sdk.settings(true)["liveLights"].setNode(Node());
    EXPECT_EQ(assign(), "");
    sdk.settings(true)["liveLights"].setNode(live);
    // A group without elements counts as no group at all; otherwise the sampled lights would move
    // to a leftover group and not stay at -1.
    live["groups"].appendElement();
    stale();
    EXPECT_EQ(assign(), "");

    EXPECT_EQ(scene->lights.groupCount, 0);
    for (Instance* instance : {lamp, bulb, glowing, image, sun}) EXPECT_EQ(groupOf(instance), -1);
    EXPECT_EQ(sky.liveLightGroup, -1);
    EXPECT_EQ(fallback.liveLightGroup, -1);
}

TEST_F(LiveLightAssignment, WhatNoGroupNamesFallsIntoTheLeftoverGroup) {
    // One group makes the leftover index 1 and the total 2.
    group({lampGlow});
    EXPECT_EQ(assign(), "");
    EXPECT_EQ(groupOf(lamp), 0);
    EXPECT_EQ(groupOf(bulb), 1);
    EXPECT_EQ(groupOf(sun), 1);
    EXPECT_EQ(sky.liveLightGroup, 1);
    EXPECT_EQ(groupOf(image), 1);
    EXPECT_EQ(fallback.liveLightGroup, 1);
    // An emitter that is not sampled and that no group names belongs to none.
    EXPECT_EQ(groupOf(glowing), -1);
    EXPECT_EQ(scene->lights.groupCount, 2);
}

TEST_F(LiveLightAssignment, NamingEveryLightAndEnvironmentLeavesNoLeftoverGroup) {
    // No node can name fallback, so keeping it in a slot would force a leftover group. The null
    // slot is skipped.
    scene->environmentState.environments = {&sky, &sky, &sky, nullptr};
    group({lampXform});
    group({bulbGlow, sunNode, glow});
    group({dome});
    EXPECT_EQ(assign(), "");
    EXPECT_EQ(groupOf(lamp), 0);
    EXPECT_EQ(groupOf(bulb), 1);
    EXPECT_EQ(groupOf(sun), 1);
    EXPECT_EQ(groupOf(glowing), 1);
    EXPECT_EQ(sky.liveLightGroup, 2);
    EXPECT_EQ(groupOf(image), 2);
    EXPECT_EQ(scene->lights.groupCount, 3);
}

TEST_F(LiveLightAssignment, LightsClaimedByTwoGroupsStayInTheFirstWithOneWarning) {
    bulbXform.setDisplayName("Ceiling bulb");
    group({lampGlow, bulbGlow});
    group({lampXform, bulbXform});
    const std::string log = assign();
    // The second group names the lights by transform, so the warning shows the transforms, not the
    // emitters. The count of 3 is two groups plus the leftover one, which takes the sun and the
    // environments.
    const std::string warning =
        "assigned to multiple Live Lights groups: Desk lamp (xform), Ceiling bulb (xform)";
    EXPECT_NE(log.find(warning), std::string::npos) << log;
    EXPECT_EQ(log.find("assigned to"), log.rfind("assigned to")) << log;
    EXPECT_EQ(groupOf(lamp), 0);
    EXPECT_EQ(groupOf(bulb), 0);
    EXPECT_EQ(scene->lights.groupCount, 3);
}

TEST_F(LiveLightAssignment, NamingALightTwiceIsSilent) {
    // The same node again, in its own group and a later one; and a light named by its emitter
    // and its transform within one group.
    group({lampGlow, lampGlow});
    // lampGlow is skipped as already seen before its instances are looked at. bulbXform is a new
    // node, but it finds its light already in this same group, which is no conflict.
    group({lampGlow, bulbGlow, bulbXform});
    EXPECT_EQ(assign(), "");
    EXPECT_EQ(groupOf(lamp), 0);
    EXPECT_EQ(groupOf(bulb), 1);
}

TEST_F(LiveLightAssignment, AGroupMatchingNothingStillTakesItsIndex) {
    // An emitter nothing uses, and a node that is no light at all.
    group({unplacedGlow});
    // A sphere is of no type that a group accepts, so the node is passed over, yet its group keeps
    // index 1; lampGlow's group gets 2 and the leftover 3.
    group({sdk.findNode("lampBall")});
    group({lampGlow});
    EXPECT_EQ(assign(), "");
    EXPECT_EQ(groupOf(lamp), 2);
    EXPECT_EQ(groupOf(bulb), 3);
    EXPECT_EQ(scene->lights.groupCount, 4);
}

TEST_F(LiveLightAssignment, OnlyTheTransformDirectlyAboveALeafNamesIt) {
    // The rig stands two levels above the ball. It is accepted as a transform but is no light's
    // direct parent, so group 0 stays empty and the lamp lands in leftover group 1.
    group({rig});
    EXPECT_EQ(assign(), "");
    EXPECT_EQ(groupOf(lamp), 1);
    EXPECT_EQ(scene->lights.groupCount, 2);
}

}  // namespace
}  // namespace qm::vessa
