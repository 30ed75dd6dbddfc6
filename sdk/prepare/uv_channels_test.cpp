/*
 * Checks the channel lookup and the binding on small scenes built in memory. The fixture loads the
 * core definitions and makes the "defaultUVs" node; its helpers build textures, connections and
 * transforms with one mesh each. The binding tests run assignUvChannels and then look at the
 * number of "namedUV" nodes and at the channel found per texture and transform.
 */
#include "sdk/prepare/uv_channels.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corelib/test_support.h"
#include "nodes/framework/named_uv_info.h"
#include "sdk/api/vessa.h"

namespace qm::vessa_sdk {
namespace {

using qm::testing::consoleOutputOf;

// Each test gets its own fixture object and so its own scene; SetUp has to succeed before the
// helpers can create nodes, and its fatal assertions keep the test body from running otherwise.
struct UvChannelsTest : ::testing::Test {
    Scene scene;

    void SetUp() override {
        ASSERT_TRUE(scene.loadDefs("load-core-nodes-only"));
        // A node that reads no coordinate itself but wraps what is connected to its "xAxis".
        ASSERT_TRUE(scene.parseDefs(
            R"({"uvWrapper": {"inputs": {"xAxis": {"type": "vec2"}},
                              "outputs": {"outUV": {"type": "vec2"}}}})"));
        // assignUvChannels returns at once without this node, so the binding tests depend on it.
        defaultUVs = scene.createNode("defaultUVs", "defaultUVs");
        ASSERT_TRUE(defaultUVs);
    }

    Node texture(const char* name) { return scene.createNode("texform", name); }
    // A failed ASSERT leaves just this helper; the calling test is marked failed but runs on.
    static void connect(Node to, const char* input, Node from, const char* output) {
        ASSERT_TRUE(to.input(input).connect(from.output(output)))
            << to.name().buf() << "." << input << " <- " << from.name().buf() << "." << output;
    }
    // A transform placing one mesh with the given channel names, asking for `requests`
    // (texture, channel name).
    Node xformWithMesh(const char* name, const std::vector<std::string>& channelNames,
                       const std::vector<std::pair<Node, const char*>>& requests) {
        Node mesh = scene.createNode("mesh", (std::string(name) + "Mesh").c_str());
        Input names = mesh.createArray("channels", AttrType_String);
        for (const std::string& channel : channelNames)
            names.appendElement().setString(channel.c_str());
        Node xform = scene.createNode("xform", name);
        // EXPECT rather than ASSERT, because a fatal assertion returns no value and so does not
        // compile in a function that returns a Node.
        EXPECT_TRUE(mesh.parentTo(xform));
        setRequests(xform, requests);
        return xform;
    }
    // Replaces the earlier requests; an empty list leaves an empty array. Tests that call it on an
    // existing transform set the dirty state themselves.
    static void setRequests(Node xform, const std::vector<std::pair<Node, const char*>>& requests) {
        Input list = xform.createArray("channels", AttrType_Object);
        list.clearInputs();
        for (const auto& [texture, channel] : requests) {
            Input element = list.appendElement();
            element.createInput("texture", AttrType_Node).setNode(texture);
            element.createInput("channel", AttrType_String).setString(channel);
        }
    }
    // Counts nodes made by the user as well as those made by the binding.
    uint64 namedUvCount() { return scene.nodes("namedUV").size(); }

    Node defaultUVs;
};

// The wrapper shows both sides of the walk: as the start it is followed through "xAxis" to "uv7",
// but reached through the "uvCoord" of another texture it ends the search with a null holder.
TEST_F(UvChannelsTest, TheChannelFollowsUvCoordConnections) {
    Node direct = texture("direct");
    connect(direct, "uvCoord", defaultUVs, "uv3");
    Node free = texture("free");
    Node wrapper = scene.createNode("uvWrapper", "wrapper");
    Node fromWrapper = texture("fromWrapper");
    connect(fromWrapper, "uvCoord", wrapper, "outUV");
    Node wrapped = texture("wrapped");
    connect(wrapped, "uvCoord", defaultUVs, "uv7");
    connect(wrapper, "xAxis", wrapped, "outUV");
    Node named = scene.createNode("namedUV");
    Node viaNamed = texture("viaNamed");
    connect(viaNamed, "uvCoord", named, "uv");
    Node chained = texture("chained");
    connect(chained, "uvCoord", direct, "outUV");

    struct Row {
        const char* name;
        Node texture;
        int64 channel;
        Node holder;
    };
    for (const Row& row :
         {Row{"uv3 of defaultUVs", direct, 3, direct}, Row{"unconnected", free, kNoUvChannel, free},
          Row{"a node without uvCoord", fromWrapper, kNoUvChannel, Node()},
          Row{"through xAxis", wrapper, 7, wrapped},
          Row{"a namedUV node", viaNamed, kNamedUvChannel, viaNamed},
          Row{"through another texture", chained, 3, direct}}) {
        // findUvChannel never yields 99, so a channel left unset would fail the comparison.
        int64 channel = 99;
        EXPECT_EQ(findUvChannel(row.texture, channel), row.holder) << row.name;
        EXPECT_EQ(channel, row.channel) << row.name;
    }
}

// "wear" is at index 1 of the first mesh and at 4 of the second. The first transform makes the
// node; for the second, findUvChannel already reports kNamedUvChannel, so the node is shared and
// gets a second entry.
TEST_F(UvChannelsTest, OneTextureUnderTwoTransformsSharesOneNamedUvNode) {
    Node wood = texture("wood");
    Node first = xformWithMesh("first", {"base", "wear"}, {{wood, "wear"}});
    Node second = xformWithMesh("second", {"a", "b", "c", "d", "wear"}, {{wood, "wear"}});
    assignUvChannels(scene, {first, second});
    ASSERT_EQ(namedUvCount(), 1u);
    EXPECT_EQ(namedUvChannel(wood, first.impl()), 1);
    EXPECT_EQ(namedUvChannel(wood, second.impl()), 4);
    // Any pointer without an entry will do as the key here.
    EXPECT_EQ(namedUvChannel(wood, defaultUVs.impl()), kNoUvChannel);
    EXPECT_EQ(namedUvChannel(Node(), first.impl()), kNoUvChannel);
    int64 channel = 0;
    EXPECT_EQ(findUvChannel(wood, channel), wood);
    EXPECT_EQ(channel, kNamedUvChannel);
}

// "wear" is at index 2, which the texture on "uv2" already reads, and "dirt" does not equal
// "Dirt", so neither request reaches createNode.
TEST_F(UvChannelsTest, RequestsThatNeedNoNamedUvNodeMakeNone) {
    Node atTwo = texture("atTwo");
    connect(atTwo, "uvCoord", defaultUVs, "uv2");
    Node lowerCase = texture("lowerCase");
    Node xform =
        xformWithMesh("x", {"a", "b", "wear", "Dirt"}, {{atTwo, "wear"}, {lowerCase, "dirt"}});
    assignUvChannels(scene, {xform});
    EXPECT_EQ(namedUvCount(), 0u);
    int64 channel = 0;
    findUvChannel(atTwo, channel);
    EXPECT_EQ(channel, 2) << "kept its connection to uv2";
    EXPECT_FALSE(lowerCase.input("uvCoord").connected()) << "names are compared exactly";
}

// Of 20 names the first 16 count, so "set15" at index 15 is the last that can bind and "set17" is
// never compared.
TEST_F(UvChannelsTest, OnlyTheFirstSixteenChannelNamesBindAndMoreAreWarnedOnce) {
    std::vector<std::string> names;
    for (int c = 0; c < 20; ++c) names.push_back("set" + std::to_string(c));
    Node early = texture("early");
    Node late = texture("late");
    Node xform = xformWithMesh("x", names, {{early, "set15"}, {late, "set17"}});
    const std::string log = consoleOutputOf([&] { assignUvChannels(scene, {xform}); });
    const std::string warning = "Too many UV channels on 'xMesh', clamping to maximum of 16.";
    EXPECT_NE(log.find(warning), std::string::npos) << log;
    // The first and last occurrence coincide when the text appears once. They would also be equal
    // if it were absent, which the check before rules out. Two requests give one warning because
    // the names are counted once per mesh, not per request.
    EXPECT_EQ(log.find(warning), log.rfind(warning)) << log;
    EXPECT_EQ(namedUvChannel(early, xform.impl()), 15);
    EXPECT_EQ(namedUvChannel(late, xform.impl()), kNoUvChannel);
}

TEST_F(UvChannelsTest, UnusedNamedUvNodesMadeHereGoButTheUsersStay) {
    Node users = scene.createNode("namedUV", "usersOwn");
    Node wood = texture("wood");
    Node first = xformWithMesh("first", {"base", "wear"}, {{wood, "wear"}});
    Node second = xformWithMesh("second", {"wear"}, {{wood, "wear"}});
    assignUvChannels(scene, {first, second});
    // The user's node and the one shared by both transforms.
    ASSERT_EQ(namedUvCount(), 2u);

    // Only the first transform changes: the node still binds the second.
    first.setDirty(false);
    // A transform that is not dirty keeps its entry and its requests are not read again, so the
    // second has to be clean for this pass.
    second.setDirty(false);
    setRequests(first, {});
    first.setDirty(true);
    assignUvChannels(scene, {first, second});
    EXPECT_EQ(namedUvCount(), 2u);
    EXPECT_EQ(namedUvChannel(wood, first.impl()), kNoUvChannel);
    // "wear" is the sole name on the second mesh, hence index 0.
    EXPECT_EQ(namedUvChannel(wood, second.impl()), 0);

    // Now the second transform is the one that changed. Its entry was the last in the shared node,
    // which therefore goes; the user's node has no entries either, but lacks the mark.
    first.setDirty(false);
    setRequests(second, {});
    second.setDirty(true);
    assignUvChannels(scene, {first, second});
    EXPECT_EQ(namedUvCount(), 1u);
    EXPECT_TRUE(scene.findNode("usersOwn")) << "a namedUV node the user made stays";
}

// The same kind of request binds in the other tests; here the early return comes before any node
// is made.
TEST_F(UvChannelsTest, NothingIsBoundWithoutDefaultUVs) {
    scene.removeNode(defaultUVs);
    Node wood = texture("wood");
    Node xform = xformWithMesh("x", {"a", "wear"}, {{wood, "wear"}});
    assignUvChannels(scene, {xform});
    EXPECT_EQ(namedUvCount(), 0u);
}

}  // namespace
}  // namespace qm::vessa_sdk
