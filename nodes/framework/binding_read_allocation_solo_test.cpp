// The Eval read of bindings runs per shading sample on every render thread and must not
// allocate. This program counts every heap allocation of the process, so it runs alone.
#include <gtest/gtest.h>

#include "corelib/testing/allocation_counter_test_support.h"
#include "nodes/testing/record_test_support.h"

namespace qm::vessa_sdk::testing {
namespace {

using qm::testing::allocationsOf;

// Holds one binding for each kind of read under test: an unconnected number, a connected number
// and a string. bindings() ties the members by reference, so whatever fills the tuple fills this
// record itself.
struct ReadsInfo {
    auto bindings() { return std::tie(constant, connected, text); }

    VESSA_NODE_INPUT(double, constant);
    VESSA_NODE_INPUT(double, connected);
    VESSA_NODE_INPUT(String, text);
};

using BindingReadAllocation = OwnTypes;

TEST_F(BindingReadAllocation, MillionEvaluationsAllocateNothing) {
    // Without a hooked counter, the count of 0 expected below would prove nothing.
    ASSERT_TRUE(qm::testing::allocationCounterHooked());
    impl::Node* source = makeSource(0.5);
    impl::Node* reader = makeNode("fwReads", "reader");
    reader->createInput("constant", AttrType_Real)->setReal(0.25);
    interfaces::IInput* connected = reader->createInput("connected", AttrType_Real);
    ASSERT_TRUE(connected->connect(source->output("out")));
    reader->createInput("text", AttrType_String)->setString("a text long enough for a block");
    void* slot = nullptr;
    ASSERT_TRUE(nodes::initNodeInfo<ReadsInfo>(reader, &slot));
    ASSERT_TRUE(nodes::getNodeInfo<ReadsInfo>(reader, slot));
    const ReadsInfo& record = *static_cast<ReadsInfo*>(slot);
    EvalCtx ctx = EvalCtx::make(connected);
    double sum = 0.0;
    uint64 length = 0;
    // Only the loop runs inside the counted lambda, so the allocations of node creation,
    // connection and record setup stay out of the count.
    const long allocations = allocationsOf([&] {
        for (int i = 0; i < 1000000; ++i) {
            sum += record.constant.current(&ctx) + record.connected.current(&ctx);
            length += record.text.current(&ctx).len();
        }
    });
    EXPECT_EQ(allocations, 0);
    // Each pass adds 0.25 + 0.5. These values and every partial sum are exact in binary, so exact
    // equality holds.
    EXPECT_EQ(sum, 1000000 * 0.75);
    // The text has 30 characters.
    EXPECT_EQ(length, 1000000u * 30u);
    nodes::freeNodeInfo<ReadsInfo>(reader, &slot);
}

}  // namespace
}  // namespace qm::vessa_sdk::testing
