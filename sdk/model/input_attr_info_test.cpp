#include <gtest/gtest.h>

#include "sdk/model/input.h"
#include "sdk/model/node.h"
#include "sdk/testing/node_fixture_test_support.h"
#include "sdk/values/attr_info.h"

namespace {

using qm::String;
using qm::StringVector;
using qm::vessa_sdk::testing::NodeFixture;
using qm::vessa_sdk::testing::SceneNode;
using namespace qm::vessa_sdk;  // AttrType_* enumerators
namespace impl = qm::vessa_sdk::impl;

using InputDescriptions = NodeFixture;

// New node-typed elements of two nodes read the same blank description; describing one (its
// accepted types, label, help, precision) reaches neither the other nor an element made later.
TEST_F(InputDescriptions, NewElementsShareABlankOneThatWritersCopy) {
    SceneNode other;
    auto* array = static_cast<impl::Input*>(node->createArray("list", AttrType_Node));
    auto* theirs = static_cast<impl::Input*>(other->createArray("list", AttrType_Node));
    auto* first = static_cast<impl::Input*>(array->appendElement());
    auto* second = static_cast<impl::Input*>(theirs->appendElement());
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->attrInfo(), second->attrInfo());

    ASSERT_TRUE(first->setAccepted(StringVector{"mesh"}));
    ASSERT_TRUE(first->setLabel("Shape", "en"));
    ASSERT_TRUE(first->setHelp("A shape", "en"));
    first->mutableInfo()->setPrecision(5);
    EXPECT_NE(first->attrInfo(), second->attrInfo());
    EXPECT_EQ(first->accepted().size(), 1u);
    EXPECT_EQ(first->help("en"), "A shape");

    auto* later = static_cast<impl::Input*>(other->createArray("more", AttrType_Node));
    for (impl::Input* fresh :
         {second, static_cast<impl::Input*>(later->appendElement()),
          static_cast<impl::Input*>(node->createInput("single", AttrType_Node))}) {
        ASSERT_NE(fresh, nullptr);
        EXPECT_TRUE(fresh->accepted().empty());
        EXPECT_EQ(fresh->help("en"), "");
        EXPECT_NE(fresh->label("en"), "Shape");
        EXPECT_EQ(fresh->attrInfo()->precision(), 3u);
    }
}

}  // namespace
