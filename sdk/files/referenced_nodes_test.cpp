#include "sdk/files/referenced_nodes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sdk/testing/scene_test_support.h"

namespace qm::vessa_sdk::testing {
namespace {

using ReferencedNodesTest = SceneFixture;

// Names of one length and last byte share a slot of the cache, so each answer must be the
// name's own; a name the scene lacks finds nothing, also when asked again.
TEST_F(ReferencedNodesTest, EachNameFindsItsOwnNodeAlsoWhenNamesShareASlot) {
    impl::Node* ab1 = create("mesh", "ab1");
    impl::Node* cb1 = create("mesh", "cb1");
    impl::Node* longer = create("mesh", "xb1");
    ASSERT_TRUE(ab1 && cb1 && longer);
    struct Case {
        const char* name;
        impl::Node* expected;
    };
    const Case cases[] = {{"ab1", ab1},     {"cb1", cb1}, {"ab1", ab1},     {"ab1", ab1},
                          {"zz1", nullptr}, {"cb1", cb1}, {"zz1", nullptr}, {"xb1", longer},
                          {"", nullptr},    {"ab1", ab1}};
    impl::ReferencedNodes nodes(scene, std::size(cases));
    for (const Case& c : cases) EXPECT_EQ(nodes.find(c.name), c.expected) << c.name;
    for (uint64 i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(nodes.findAgain(i, cases[i].name), cases[i].expected) << cases[i].name;
}

// Names looked up together answer as one at a time: over more than one group of lookups, names
// repeated within a group and across groups, names sharing a slot of the cache, missing and
// empty names.
TEST_F(ReferencedNodesTest, NamesFoundTogetherAnswerAsOneAtATime) {
    std::vector<std::string> names;
    for (int i = 0; i < 300; ++i) {
        const std::string own = "n" + std::to_string(i);
        ASSERT_TRUE(create("mesh", own.c_str()));
        names.push_back(own);
    }
    ASSERT_TRUE(create("mesh", "ab1") && create("mesh", "cb1"));
    std::vector<std::string> asked;
    for (int i = 0; i < 700; ++i) {
        asked.push_back(names[(i * 7) % 300]);
        asked.push_back(i % 2 ? "ab1" : "cb1");
        if (i % 50 == 0) asked.push_back("");
        if (i % 30 == 0) asked.push_back("ghost" + std::to_string(i % 4));
    }
    impl::ReferencedNodes together(scene, asked.size());
    together.findAll(asked.begin(), asked.end(),
                     [](const std::string& name) { return name.c_str(); });
    impl::ReferencedNodes alone(scene, asked.size());
    for (uint64 i = 0; i < asked.size(); ++i) {
        impl::Node* expected = alone.find(asked[i].c_str());
        EXPECT_EQ(expected, asked[i].empty() ? nullptr : scene.findNode(asked[i].c_str()));
        ASSERT_EQ(together.found(i), expected) << i << " " << asked[i];
        ASSERT_EQ(together.findAgain(i, asked[i].c_str()), expected) << i;
    }
}

// A change of the scene's names between lookups (another thread's edit) is seen at once: a name
// found before is looked up again.
TEST_F(ReferencedNodesTest, ANameFoundBeforeAChangeOfNamesIsLookedUpAgain) {
    impl::Node* shared = create("mesh", "shared");
    ASSERT_TRUE(shared);
    impl::ReferencedNodes nodes(scene, 3);
    EXPECT_EQ(nodes.find("shared"), shared);
    ASSERT_TRUE(scene.removeNode(String("shared")));
    EXPECT_EQ(nodes.find("shared"), nullptr);
    impl::Node* remade = create("mesh", "shared");
    ASSERT_TRUE(remade);
    EXPECT_EQ(nodes.find("shared"), remade);
    EXPECT_EQ(nodes.findAgain(0, "shared"), remade);
}

}  // namespace
}  // namespace qm::vessa_sdk::testing
