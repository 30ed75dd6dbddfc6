/*
 * Checks what an output reports about itself: type, path, label, connections, value and hash. Each
 * test runs on a fresh fixture with its own node named "rug", so nothing carries over between
 * tests. Outputs come from the node, except where a test builds one directly to reach a case the
 * node is not used for: an unsupported type or an output without a node. Calls expected to log run
 * inside `consoleOutputOf`, which hands back their text for matching.
 */
#include "sdk/model/output.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "corelib/test_support.h"
#include "sdk/values/attr_info.h"
#include "sdk/model/input.h"
#include "sdk/model/node.h"
#include "sdk/testing/node_fixture_test_support.h"
#include "sdk/testing/scene_double_test_support.h"

namespace {

using qm::String;
using qm::StringVector;
using qm::uint64;
using qm::testing::consoleOutputOf;
using qm::vessa_sdk::testing::NodeFixture;
using ::testing::HasSubstr;
using namespace qm::vessa_sdk;  // AttrType_* enumerators
namespace impl = qm::vessa_sdk::impl;

struct OutputFixture : NodeFixture {
    OutputFixture() : NodeFixture("rug") {}
};

TEST_F(OutputFixture, UnsupportedKindsAreLoggedAndBuiltAllTheSame) {
    impl::Output* output = nullptr;
    // Construction happens inside the capture because the constructor itself does the logging. The
    // test then holds the only reference and drops it at the end.
    const std::string log =
        consoleOutputOf([&] { output = new impl::Output(node, "n", AttrType_Node); });
    EXPECT_THAT(log, HasSubstr("Outputs of type Node are not supported."));
    EXPECT_EQ(output->type(), AttrType_Node);
    EXPECT_TRUE(output->isNode());
    EXPECT_EQ(output->refCount(), 1);
    output->decRef();
}

TEST_F(OutputFixture, BufferOutputsNameTheirDataType) {
    auto* points = static_cast<impl::Output*>(node->defineOutput("points", qm::DataType::Float));
    EXPECT_EQ(points->typeString(), "Float[]");
    EXPECT_EQ(points->bufferType(), qm::DataType::Float);
    // Null as the element type asks for a buffer of any kind, while a named type must match
    // exactly.
    EXPECT_TRUE(points->isBuffer(qm::DataType::Null));
    EXPECT_TRUE(points->isBuffer(qm::DataType::Float));
    EXPECT_FALSE(points->isBuffer(qm::DataType::Double));
    EXPECT_EQ(points->path(), "rug.points");
    EXPECT_EQ(points->index(), 0u);
    EXPECT_FALSE(points->isNull());
}

TEST_F(OutputFixture, DescriptionJoinsTheNodeAndOutputLabels) {
    node->labels().set("en", "Rug");
    auto* color = static_cast<impl::Output*>(node->createOutput("color", AttrType_Rgba));
    EXPECT_EQ(color->label("en"), "color");  // no description: the bare name
    EXPECT_FALSE(color->setLabel("Colour", "en"));

    // The same setLabel call that returned false above succeeds once the attribute info is
    // attached.
    color->setAttrInfo(new impl::AttrInfo(AttrType_Rgba));
    EXPECT_EQ(color->desc(), "Rug : Color");
    EXPECT_TRUE(color->setLabel("Tint", "en"));
    EXPECT_EQ(color->desc(), "Rug : Tint");
    EXPECT_TRUE(color->setAccepted(StringVector{"mesh"}));
    EXPECT_TRUE(color->accepts(String("Mesh")));
}

TEST_F(OutputFixture, ConnectedInputLookupsAndOrphans) {
    auto* out = static_cast<impl::Output*>(node->createOutput("out", AttrType_Real));
    EXPECT_FALSE(out->connected());
    EXPECT_EQ(out->input(String("COLOR")), nullptr);
    EXPECT_FALSE(out->connectedTo(nullptr));
    // The typed zero selects the lookup by index, the one that logs when out of range; the lookup
    // by name above just gives null.
    std::string log = consoleOutputOf([&] { EXPECT_EQ(out->input(uint64{0}), nullptr); });
    EXPECT_THAT(log, HasSubstr("Index (0) out of range for Real 'out' [count=0]."));

    auto* orphan = new impl::Output(nullptr, "lost", AttrType_Real);
    EXPECT_EQ(orphan->path(), "lost");
    EXPECT_EQ(orphan->desc(), "lost");
    log = consoleOutputOf([&] { EXPECT_EQ(orphan->index(), 0u); });
    EXPECT_THAT(log, HasSubstr("Output::index() called on orphan output 'lost', returning 0."));
    orphan->decRef();
}

TEST_F(OutputFixture, ReadsWithoutAnEvalEntryPointFail) {
    auto* out = static_cast<impl::Output*>(node->createOutput("out", AttrType_Real));
    // A recognisable starting value shows that a failed read leaves the caller's variable alone.
    double value = 3.0;
    EXPECT_FALSE(out->asReal(value, nullptr));
    EXPECT_EQ(value, 3.0);
}

TEST_F(OutputFixture, HashFollowsTheNodeUnlessTheNameWasSeen) {
    auto* out = static_cast<impl::Output*>(node->createOutput("out", AttrType_Real));
    // The list holds names already visited. "OUT" matches "out" whatever the case, and the hash is
    // then 0, which is why the normal hash below must differ from 0.
    EXPECT_EQ(out->hash(StringVector{"OUT"}), 0u);
    const uint64 before = out->hash(StringVector());
    EXPECT_NE(before, 0u);
    node->createInput("x", AttrType_Real);
    EXPECT_NE(out->hash(StringVector()), before);
}

}  // namespace
