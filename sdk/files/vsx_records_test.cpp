/*
 * Builds records from live nodes and inputs and compares their fields, without writing or reading
 * a file. Most inputs come from real scene nodes; a hand-made double supplies the one path that
 * lacks a bracket.
 */
#include "sdk/files/vsx_records.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "sdk/testing/interface_doubles_test_support.h"
#include "sdk/testing/node_fixture_test_support.h"
#include "sdk/model/output.h"

namespace qm::vessa_sdk::impl {
namespace {

using testing::SceneNode;

TEST(VsxRecords, HeaderCarriesTheFileVersionAndTheLocalTime) {
    const VsxFileHeader header;
    // The number is spelled out instead of using kVsxFileVersion, so a change of the constant
    // fails here until this line follows.
    EXPECT_EQ(header.version, 20260424u);
    // The shape `date +%FT%T%z` prints.
    const std::regex shape(R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}[+-]\d{4})");
    // regex_match must cover the whole text, so extra characters fail too; the digits' values are
    // not checked.
    EXPECT_TRUE(std::regex_match(header.time.buf(), shape)) << header.time.buf();
}

TEST(VsxRecords, NodeCommandsNameTheNodeAndItsType) {
    SceneNode sphere("sphere", "ball");
    const VsxCreateCommand create(sphere.node);
    EXPECT_EQ(create.nodeType, "sphere");
    EXPECT_EQ(create.nodeName, "ball");
    EXPECT_EQ(VsxRemoveCommand(sphere.node).nodeName, "ball");
}

TEST(VsxRecords, AssignOfANodeArrayElementNamesEveryElement) {
    SceneNode group("group", "g");
    auto* children = static_cast<Input*>(group->createArray("children", AttrType_Node));
    ASSERT_NE(children, nullptr);
    children->appendElement();
    // After two appends this element lies past index 0, which shows that the wildcard replaces
    // other indices as well.
    auto* third = static_cast<Input*>(children->appendElement());
    ASSERT_NE(third, nullptr);
    const VsxAssignCommand element(third);
    EXPECT_EQ(element.valueType, AttrType_Node);
    EXPECT_EQ(element.inputPath, "g.children[*]");

    // Elements of other arrays keep their own index.
    auto* weights = static_cast<Input*>(group->createArray("weights", AttrType_Real));
    auto* weight = static_cast<Input*>(weights->appendElement());
    const VsxAssignCommand plain(weight);
    EXPECT_EQ(plain.valueType, AttrType_Real);
    EXPECT_EQ(plain.inputPath, "g.weights[0]");
}

// With no '[' to find, vsxAssignPath keeps zero characters of "g.children", so the array's name is
// lost and only "*]" remains.
TEST(VsxRecords, AssignOfANodeElementWithoutABracketIsTheBareWildcard) {
    struct BracketlessElement : testing::InputDouble {
        AttrType type() const override { return AttrType_Node; }
        String path() const override { return "g.children"; }
        bool isArrayElement(AttrType elementType) const override {
            return elementType == AttrType_Node;
        }
    };
    auto* element = new testing::Counted<BracketlessElement>();
    // Held by the test itself, as the record copies the type and path and keeps no reference to
    // the input.
    element->incRef();
    EXPECT_EQ(VsxAssignCommand(element).inputPath, "*]");
    element->decRef();
}

TEST(VsxRecords, ConnectNamesTheConnectedOutputOrNothing) {
    SceneNode target("mix", "dst");
    auto* source = new Node(&target.scene, "noise", "src");
    auto* out = static_cast<Output*>(source->createOutput("color", AttrType_Rgba));
    auto* in = target.make("amount", AttrType_Rgba);
    const VsxConnectCommand unconnected(in);
    EXPECT_EQ(unconnected.inputPath, "dst.amount");
    EXPECT_TRUE(unconnected.outputPath.isEmpty());

    // `unconnected` is a snapshot that connecting does not update, so a second record is built
    // afterwards.
    ASSERT_TRUE(in->connect(out));
    const VsxConnectCommand connected(in);
    EXPECT_EQ(connected.inputPath, "dst.amount");
    EXPECT_EQ(connected.outputPath, "src.color");
    // The connection ends before the node with the output is released, and both happen while
    // `target` and its scene still exist.
    in->disconnect();
    source->decRef();
}

TEST(VsxRecords, NullSourcesLeaveEmptyRecords) {
    EXPECT_TRUE(VsxCreateCommand(nullptr).nodeType.isEmpty());
    EXPECT_TRUE(VsxRemoveCommand(nullptr).nodeName.isEmpty());
    const VsxAssignCommand assign(nullptr);
    EXPECT_EQ(assign.valueType, AttrType_Null);
    EXPECT_TRUE(assign.inputPath.isEmpty());
    // Null passes through pathOf and then the two-argument constructor, so this covers the null
    // handling of both.
    EXPECT_TRUE(VsxConnectCommand(nullptr).outputPath.isEmpty());
}

}  // namespace
}  // namespace qm::vessa_sdk::impl
