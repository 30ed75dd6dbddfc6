#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "corelib/test_support.h"
#include "sdk/model/input.h"
#include "sdk/api/interfaces/i_attr_info.h"
#include "sdk/values/layout.h"
#include "sdk/model/node.h"
#include "sdk/model/output.h"
#include "sdk/testing/scene_double_test_support.h"

namespace {

using qm::BufRef;
using qm::String;
using qm::testing::consoleOutputOf;
using qm::vessa_sdk::testing::RecordingScene;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using namespace qm::vessa_sdk;  // AttrType_* enumerators
namespace impl = qm::vessa_sdk::impl;

// Two scenes, each with the nodes it lists; every node made here is released at the end.
struct CloneFixture : ::testing::Test {
    RecordingScene scene;
    RecordingScene other;
    std::vector<impl::Node*> made;

    ~CloneFixture() override {
        for (auto it = made.rbegin(); it != made.rend(); ++it) (*it)->decRef();
    }
    impl::Node* add(RecordingScene& where, const char* type, const char* name) {
        auto* node = new impl::Node(&where, type, name);
        where.nodes.push_back(node);
        made.push_back(node);
        return node;
    }
    impl::Node* cloneInto(const impl::Node* node, RecordingScene& where, const char* name) {
        impl::Node* copy = node->cloneInto(&where, name);
        where.nodes.push_back(copy);
        made.push_back(copy);
        return copy;
    }
    static impl::Input* in(impl::Node* node, const char* name) { return node->inputByName(name); }
};

TEST_F(CloneFixture, AClonedNodeSharesDescriptionsAndOwnsNewInputs) {
    impl::Node* def = add(scene, "lamp", "lamp");
    def->labels().set("en", "Lamp");
    impl::Layout* layout = impl::Layout::createRoot();
    def->setLayout(layout);
    auto* gain = static_cast<impl::Input*>(def->createInput("gain", AttrType_Real));
    gain->setReal(0.5);
    def->createOutput("out", AttrType_Real);
    scene.calls.clear();

    impl::Node* lamp = cloneInto(def, scene, "lamp1");
    EXPECT_THAT(scene.calls, IsEmpty());
    EXPECT_EQ(lamp->name(), "lamp1");
    EXPECT_EQ(lamp->type(), "lamp");
    EXPECT_EQ(lamp->label("en"), "Lamp");
    EXPECT_EQ(lamp->layout(), layout);
    impl::Input* copy = in(lamp, "gain");
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, gain);
    EXPECT_EQ(copy->attrInfo(), gain->attrInfo());
    EXPECT_EQ(copy->path(), "lamp1.gain");
    copy->setReal(3);
    double value = 0;
    gain->asReal(value, true, nullptr);
    EXPECT_EQ(value, 0.5);
    ASSERT_EQ(lamp->outputCount(), 1u);
    EXPECT_EQ(lamp->outputByIndex(0)->path(), "lamp1.out");

    // The texts are shared until one side changes them: each keeps what it had.
    def->labels().set("en", "Lantern");
    def->helps().set("en", "Gives light.");
    EXPECT_EQ(def->label("en"), "Lantern");
    EXPECT_EQ(lamp->label("en"), "Lamp");
    EXPECT_EQ(lamp->help("en"), "");
    lamp->labels().set("de", "Leuchte");
    EXPECT_EQ(lamp->label("de"), "Leuchte");
    EXPECT_EQ(def->label("de"), "Lantern");
    EXPECT_EQ(cloneInto(def, scene, "lamp2")->help("en"), "Gives light.");
}

TEST_F(CloneFixture, ConnectionsAreRemadeInTheTargetScene) {
    impl::Node* src = add(scene, "S", "src");
    auto* out = static_cast<impl::Output*>(src->createOutput("out", AttrType_Real));
    impl::Node* user = add(scene, "U", "user");
    auto* x = static_cast<impl::Input*>(user->createInput("x", AttrType_Real));
    ASSERT_TRUE(x->connect(out));

    impl::Node* same = cloneInto(user, scene, "user2");
    EXPECT_EQ(in(same, "x")->connectedOutput(), out);

    std::string log = consoleOutputOf([&] { cloneInto(user, other, "user"); });
    EXPECT_THAT(log, HasSubstr("Failed to find node 'src' in cloned scene."));
    EXPECT_FALSE(in(other.nodes.back(), "x")->connected());

    impl::Node* bare = add(other, "S", "src");
    log = consoleOutputOf([&] { cloneInto(user, other, "user2"); });
    EXPECT_THAT(log, HasSubstr("Failed to find output 'src.out' in cloned scene."));

    bare->createOutput("out", AttrType_Real);
    impl::Node* linked = cloneInto(user, other, "user3");
    EXPECT_EQ(in(linked, "x")->connectedOutput(), bare->outputByName("out"));
}

TEST_F(CloneFixture, BuffersAreCopiedOrHandedOver) {
    impl::Node* holder = add(scene, "H", "holder");
    auto* points = static_cast<impl::Input*>(holder->createInput("points", AttrType_Buffer));
    float data[4] = {1, 2, 3, 4};
    BufRef given;
    given.ptr = data;
    given.type = qm::DataType::Float;
    given.count = 4;
    ASSERT_TRUE(points->setBuffer(given));
    BufRef original;
    points->asBuffer(original, true, nullptr);

    impl::Node* copied = cloneInto(holder, scene, "copied");
    BufRef copy;
    in(copied, "points")->asBuffer(copy, true, nullptr);
    EXPECT_NE(copy.ptr, original.ptr);
    EXPECT_EQ(copy.count, 4u);
    EXPECT_EQ(std::memcmp(copy.ptr, data, sizeof data), 0);
    EXPECT_GE(malloc_usable_size(copy.ptr), sizeof data + 32);

    impl::Node* marker = add(scene, "M", "__take_ownership__");
    static_cast<impl::Input*>(marker->createInput("enabled", AttrType_Bool))->setBool(true);
    impl::Node* moved = cloneInto(holder, scene, "moved");
    BufRef taken;
    in(moved, "points")->asBuffer(taken, true, nullptr);
    EXPECT_EQ(taken.ptr, original.ptr);
    EXPECT_EQ(taken.count, 4u);
    BufRef emptied;
    points->asBuffer(emptied, true, nullptr);
    EXPECT_EQ(emptied.ptr, nullptr);
    EXPECT_EQ(emptied.count, 0u);
    EXPECT_EQ(points->value()->payload[impl::Value::kByteSizeWord], 0u);
}

TEST_F(CloneFixture, NodeReferencesFollowTheirNamesIntoTheTargetScene) {
    impl::Node* a = add(scene, "A", "a");
    impl::Node* user = add(scene, "U", "user");
    auto* target = static_cast<impl::Input*>(user->createInput("target", AttrType_Node));
    ASSERT_TRUE(target->setNode(a));

    std::string log = consoleOutputOf([&] { cloneInto(user, other, "user"); });
    EXPECT_THAT(log, HasSubstr("Failed to find node 'a' in cloned scene."));
    interfaces::INode* held = nullptr;
    in(other.nodes.back(), "target")->asNode(held, false, nullptr);
    EXPECT_EQ(held, a);

    impl::Node* otherA = add(other, "A", "a");
    const int before = otherA->refCount();
    impl::Node* relinked = cloneInto(user, other, "user2");
    in(relinked, "target")->asNode(held, false, nullptr);
    EXPECT_EQ(held, otherA);
    EXPECT_EQ(otherA->refCount(), before + 1);
}

// A grown array copies the structure of its first element, at the defaults.
TEST_F(CloneFixture, PathsGrowArraysWithElementsAtTheirDefaults) {
    impl::Node* n = add(scene, "T", "n");
    auto* list = static_cast<impl::Input*>(n->createArray("list", AttrType_Real));
    scene.calls.clear();
    auto* last = static_cast<impl::Input*>(n->parseInputPath("n.list[3]"));
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->path(), "n.list[3]");
    EXPECT_EQ(list->inputCount(), 4u);
    EXPECT_EQ(scene.calls.size(), 4u);  // one inputAdded each
    for (qm::uint64 i = 0; i < 4; ++i)
        EXPECT_EQ(static_cast<impl::Input*>(list->input(i))->value()->component(0), 0.0);

    auto* objects = static_cast<impl::Input*>(n->createArray("items", AttrType_Object));
    auto* first = static_cast<impl::Input*>(objects->appendElement());
    auto* weight = static_cast<impl::Input*>(first->createInput("weight", AttrType_Real));
    weight->setDefaultReal(1);
    weight->setReal(5);
    impl::Node* src = add(scene, "S", "src");
    ASSERT_TRUE(weight->connect(src->createOutput("out", AttrType_Real)));
    auto* second = static_cast<impl::Input*>(objects->appendElement());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->path(), "n.items[1]");
    auto* copy = static_cast<impl::Input*>(second->input("weight"));
    EXPECT_EQ(copy->path(), "n.items[1].weight");
    EXPECT_EQ(copy->value()->component(0), 1.0);
    EXPECT_FALSE(copy->connected());
}

}  // namespace
