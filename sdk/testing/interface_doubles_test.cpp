// The doubles stand for every interface the handles reach: each can be made (no operation left
// abstract), answers neutrally and is destroyed by its last handle.
#include "sdk/testing/interface_doubles_test_support.h"

#include <gtest/gtest.h>

#include <atomic>

namespace qm::vessa_sdk::testing {
namespace {

// Creating the object checks completeness at compile time, because an abstract class cannot be
// instantiated. The lifetime is checked at run time through two handles on one object.
template <class Double, class Interface>
void expectCountedLifetime() {
    // Kept outside the block, since the object itself is gone when the count is read.
    std::atomic<int> destroyed{0};
    {
        // The object is born with count 0; this handle raises it to 1 and its copy to 2.
        RefersTo<Interface> first(static_cast<Interface*>(new Counted<Double>(&destroyed)));
        RefersTo<Interface> second = first;
    }
    // 0 would mean a leak, 2 a second destruction.
    EXPECT_EQ(destroyed, 1);
}

TEST(InterfaceDoubles, EveryDoubleIsCompleteAndDestroyedByItsLastHandle) {
    expectCountedLifetime<NodeDouble, interfaces::INode>();
    expectCountedLifetime<InputDouble, interfaces::IInput>();
    expectCountedLifetime<OutputDouble, interfaces::IOutput>();
    expectCountedLifetime<SceneDouble, interfaces::IScene>();
    expectCountedLifetime<PathDouble, interfaces::IPath>();
    expectCountedLifetime<LayoutDouble, interfaces::ILayout>();
    expectCountedLifetime<LibInfoDouble, interfaces::ILibInfo>();
    expectCountedLifetime<EnumItemDouble, interfaces::IEnumItem>();
    expectCountedLifetime<NodeIteratorDouble, interfaces::INodeIterator>();
    expectCountedLifetime<PathIteratorDouble, interfaces::IPathIterator>();
}

TEST(InterfaceDoubles, TypedReadsFailWithTheTypedDefault) {
    RefersTo<interfaces::IInput> input(new Counted<InputDouble>());
    math::Mat4 matrix;
    EXPECT_FALSE(input->asMat4(matrix, true, nullptr));
    EXPECT_EQ(matrix.m[0], 1.0);
    math::Quat rotation;
    EXPECT_FALSE(input->softMaxAsQuat(rotation));
    EXPECT_EQ(rotation.w, 1.0);
    RefersTo<interfaces::IOutput> output(new Counted<OutputDouble>());
    math::Rgba colour;
    EXPECT_FALSE(output->asRgba(colour, nullptr));
    EXPECT_EQ(colour.a, 1.0);
}

TEST(InterfaceDoubles, ListsWalkTheirItemsAndStartAgainAfterTheEnd) {
    auto* node = new Counted<NodeDouble>();
    RefersTo<interfaces::INode> held(node);
    // The null is Counted's destruction counter; the vector goes on to the list's constructor.
    // Listing the node twice takes two references, which with `held` makes 3.
    RefersTo<interfaces::INodeIterator> list(
        new Counted<NodeIteratorDouble>(nullptr, std::vector<interfaces::INode*>{node, node}));
    EXPECT_EQ(node->refCount(), 3);
    EXPECT_EQ(list->first(), node);
    EXPECT_EQ(list->next(), node);
    // The position goes 0, 1, 2 for two items; 2 is past the end, and the next step wraps to 0.
    EXPECT_EQ(list->next(), nullptr);
    EXPECT_EQ(list->next(), node);
    // Dropping the only handle deletes the list, whose destructor gives back its two references: 3
    // - 2 = 1.
    list = nullptr;
    EXPECT_EQ(node->refCount(), 1);
}

}  // namespace
}  // namespace qm::vessa_sdk::testing
