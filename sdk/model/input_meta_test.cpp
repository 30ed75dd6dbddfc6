/*
 * Exercises the meta records of an input on a node named "rug": meta() builds the node's "_meta"
 * area and the per-input object on demand, and findMeta() looks them up without building anything.
 * The tests mostly compare pointers, since a record counts as found only when the very same object
 * comes back. The last test gives several inputs with easily confused paths a member of the same
 * name and checks that no two of them share it.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "sdk/model/input.h"
#include "sdk/model/node.h"
#include "sdk/testing/node_fixture_test_support.h"
#include "sdk/testing/scene_double_test_support.h"

namespace {

using qm::String;
using qm::vessa_sdk::testing::NodeFixture;
using ::testing::IsEmpty;
using namespace qm::vessa_sdk;  // AttrType_* enumerators
namespace impl = qm::vessa_sdk::impl;

struct MetaFixture : NodeFixture {
    MetaFixture() : NodeFixture("rug") {}
    // The cast is unchecked, so it holds only for inputs made by this model. Null passes through
    // unchanged, which lets a caller test the result afterwards.
    static impl::Input* asImpl(interfaces::IInput* input) {
        return static_cast<impl::Input*>(input);
    }
};

TEST_F(MetaFixture, MetaCreatesThePerInputObjectAndItsMemberQuietly) {
    impl::Input* color = make("color", AttrType_Rgba);
    // Drops whatever making "color" recorded, so the final check covers the meta calls alone.
    scene.calls.clear();
    impl::Input* note = asImpl(color->meta("note", AttrType_String));
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->path(), "rug._meta.color.note");
    EXPECT_TRUE(note->isMeta());
    impl::Input* perInput = note->parentInput();
    EXPECT_EQ(perInput->path(), "rug._meta.color");
    EXPECT_TRUE(perInput->isMeta());
    EXPECT_EQ(color->meta("note", AttrType_String), note);
    // An empty name or the kind Null asks for the per-input object itself, so no member is made.
    EXPECT_EQ(color->meta(String(), AttrType_String), perInput);
    EXPECT_EQ(color->meta("note", AttrType_Null), perInput);
    EXPECT_THAT(scene.calls, IsEmpty());
}

TEST_F(MetaFixture, FindMetaNeverCreates) {
    impl::Input* color = make("color", AttrType_Rgba);
    EXPECT_EQ(color->findMeta("note", AttrType_String), nullptr);
    // The failed lookup has not left an empty "_meta" area behind either.
    EXPECT_EQ(node->findMeta(), nullptr);

    impl::Input* note = asImpl(color->meta("note", AttrType_String));
    EXPECT_EQ(color->findMeta("note", AttrType_Bool), note);  // a member of any kind
    EXPECT_EQ(color->findMeta("note", AttrType_Null), note->parentInput());
    // A missing member gives the per-input object, which stays without it.
    EXPECT_EQ(color->findMeta("other", AttrType_Real), note->parentInput());
    EXPECT_FALSE(note->parentInput()->hasInput("other", AttrType_Null));
    // The area exists by now but has no key "other", so the answer is null and not a per-input
    // object.
    EXPECT_EQ(make("other", AttrType_Real)->findMeta("note", AttrType_String), nullptr);
}

TEST_F(MetaFixture, AnInputWithoutNodeHasNoMeta) {
    // No node owns this input, so the test drops the reference itself at the end.
    auto* detached = new impl::Input(nullptr, nullptr, "x", AttrType_Real, AttrType_Null);
    EXPECT_EQ(detached->meta("note", AttrType_String), nullptr);
    EXPECT_EQ(detached->findMeta("note", AttrType_String), nullptr);
    detached->decRef();
}

// Paths that a lossy mapping to identifiers would merge each keep a record of their own, and
// the same path always finds its record again.
TEST_F(MetaFixture, EveryPathHasItsOwnRecord) {
    impl::Input* list = static_cast<impl::Input*>(node->createArray("list", AttrType_Real));
    for (int i = 0; i < 3; ++i)
        list->appendChild(
            new impl::Input(node, list, String::format("[%d]", i), AttrType_Real, AttrType_Null));
    impl::Input* object = make("a", AttrType_Object);
    // The inputs come in pairs that are close after escaping. "x__y" has both underscores written
    // as "_" and 5f behind a leading "__", while the plain name "x_5f_5fy" spells the same text
    // without that prefix.
    impl::Input* inputs[] = {
        make("a_b", AttrType_Real),     asImpl(object->createInput("b", AttrType_Real)),
        make("list_2_", AttrType_Real), static_cast<impl::Input*>(list->input(2)),
        make("x__y", AttrType_Real),    make("x_5f_5fy", AttrType_Real),
    };
    // Every record is made before one is looked up; a shared key would then give two inputs the
    // same "_od" pointer.
    for (impl::Input* input : inputs)
        ASSERT_NE(input->meta("_od", AttrType_Bool), nullptr) << input->path().buf();
    for (impl::Input* input : inputs) {
        impl::Input* record = input->findMeta("_od", AttrType_Bool);
        ASSERT_NE(record, nullptr);
        for (impl::Input* other : inputs) {
            if (other == input) continue;
            EXPECT_NE(other->findMeta("_od", AttrType_Bool), record)
                << input->path().buf() << " shares with " << other->path().buf();
        }
    }
    EXPECT_EQ(node->findMeta()->inputCount(), std::size(inputs));
    // A plain identifier keeps its name as the key.
    EXPECT_EQ(inputs[0]->findMeta(String(), AttrType_Null)->name(), "a_b");
}

}  // namespace
