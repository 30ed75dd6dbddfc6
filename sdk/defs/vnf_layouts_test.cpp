/*
 * Checks layout parsing from text to finished tree, and the messages of the failing cases. tree()
 * flattens a node's layout through dump() into indented lines, so a whole structure is compared at
 * once and a mismatch prints readably. The error test adds a faulty type to the fixture text and
 * looks for the expected lines in the log, in order.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "sdk/values/layout.h"
#include "sdk/testing/vnf_test_support.h"

namespace {

using qm::String;
using qm::uint64;
using namespace qm::vessa_sdk;  // LayoutType_* enumerators
using namespace qm::vessa_sdk::testing;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
namespace impl = qm::vessa_sdk::impl;

// "object" and "objects" differ by one letter on purpose of the output: the first is a single
// object, the second an object array.
const char* kindOf(const interfaces::ILayout* entry) {
    switch (entry->type()) {
        case LayoutType_Layout:
            return "layout";
        case LayoutType_Header:
            return "header";
        case LayoutType_Input:
            return "input";
        case LayoutType_Object:
            return "object";
        case LayoutType_ObjectArray:
            return "objects";
        case LayoutType_Separator:
            return "separator";
        default:
            return "invalid";
    }
}

// One line per entry, depth first, indented by depth: "kind name path", and "(closed)" for a
// group that starts collapsed.
void dump(const interfaces::ILayout* entry, int depth, std::vector<std::string>& lines) {
    // Two spaces for each level, so an entry at depth 2 is indented by four.
    std::string line(size_t(depth) * 2, ' ');
    line += std::string(kindOf(entry)) + " " + entry->name().buf();
    // Headers, separators and the root show no path in the expected trees. A separator has no name
    // either, which leaves "separator " with a trailing space that the expected lines must keep.
    if (!entry->path().isEmpty()) line += std::string(" ") + entry->path().buf();
    if (!entry->expand()) line += " (closed)";
    lines.push_back(line);
    for (uint64 i = 0; i < entry->layoutCount(); ++i) dump(entry->layout(i), depth + 1, lines);
}

std::vector<std::string> tree(impl::Node* node) {
    std::vector<std::string> lines;
    // A missing node or layout gives an empty list, so the comparison fails with a message instead
    // of dereferencing null.
    if (node && node->layout()) dump(node->layout(), 0, lines);
    return lines;
}

struct VnfLayouts : VnfFixture {
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs against a
    // scene without the node type.
    void SetUp() override { ASSERT_TRUE(defineNodeType(scene)); }
};

TEST_F(VnfLayouts, EveryElementFormBuildsItsEntries) {
    const VnfParse result = parse(vnfFixtureText("layouts.vnf"));
    // Stops here with the log, since the trees below mean nothing after a failed parse.
    ASSERT_TRUE(result.ok) << result.log;
    // The members of "layers" appear as shape.layers[*].weight although their layout is resolved
    // through the array's first element. The inputs under "Size" keep the path shape.width, as a
    // header adds nothing to a path.
    EXPECT_THAT(tree(def("shape")), ElementsAreArray({
                                        "layout layout",
                                        "  input name shape.name",
                                        "  separator ",
                                        "  input thickness shape.frame.thickness",
                                        "  objects layers shape.layers",
                                        "    input weight shape.layers[*].weight",
                                        "    input mask shape.layers[*].mask",
                                        "  header Größe",
                                        "    input Zeta shape.Zeta",
                                        "  header Size",
                                        "    input width shape.width",
                                        "    input height shape.height",
                                        "  object frame shape.frame",
                                        "    input thickness shape.frame.thickness",
                                        "    separator ",
                                        "    input tint shape.frame.tint",
                                        "  input alpha shape.alpha",
                                    }));
    // A header given only in German is named, and labelled in English, by that text.
    const interfaces::ILayout* german = def("shape")->layout()->layout(4);
    // Entry 4 is the header because the automatic name entry takes index 0, followed by the
    // separator, thickness and layers.
    EXPECT_STREQ(german->label("en").buf(), "Größe");
    EXPECT_STREQ(german->label("de").buf(), "Größe");
    // Inputs of a type with a layout are ordered by name, ignoring case.
    EXPECT_THAT(inputNames(def("shape")), ElementsAre("_libID", "_libPrefix", "alpha", "frame",
                                                      "height", "layers", "name", "width", "Zeta"));
    // Without a layout of its own a type shares its base's layout object, inputs unsorted.
    EXPECT_EQ(def("plainShape")->layout(), def("shapeBase")->layout());
    // "frame" is closed here but open in the tree of "shape", so the state belongs to the entry of
    // each layout and not to the input's name.
    EXPECT_THAT(tree(def("shapeBase")), ElementsAreArray({
                                            "layout layout",
                                            "  input name shapeBase.name",
                                            "  header Size",
                                            "    input width shapeBase.width",
                                            "    input height shapeBase.height",
                                            "  object frame shapeBase.frame (closed)",
                                            "    input thickness shapeBase.frame.thickness",
                                            "    separator ",
                                            "    input tint shapeBase.frame.tint",
                                        }));
}

TEST_F(VnfLayouts, AnEmptyLayoutHoldsTheNameAlone) {
    // The array has no elements, so what remains is what parseVnfTypeLayout adds by itself.
    ASSERT_TRUE(parse(R"({"T": {"layout": []}})").ok);
    EXPECT_THAT(tree(def("T")), ElementsAre("layout layout", "  input name T.name"));
}

// Each fault logs the chain of lines from the innermost to the node type.
TEST(VnfLayoutErrors, FaultsLogTheirChain) {
    // `layout` becomes the "layout" value of a type named "bad"; `lines` are texts that must occur
    // in the log in this order. Other lines may stand between or after them, so a case can list
    // just the start of its chain.
    const struct {
        const char* layout;
        std::vector<const char*> lines;
    } cases[] = {
        {R"([{"header": "Missing", "base": "shapeBase"}])",
         {"VNF: failed to find layout header reference 'Missing' for 'shapeBase' in 'bad'.",
          "VNF: failed to parse 'layout' for node type 'bad'."}},
        {R"(["nowhere"])",
         {"VNF: could not find attribute 'nowhere' for layout in 'bad'.",
          "VNF: failed to parse 'layout' for node type 'bad'."}},
        {R"([{"object": "frame", "layout": ["nowhere"]}])",
         {"VNF: could not find attribute 'nowhere' for layout in 'bad.frame'.",
          "VNF: failed to parse 'object' layout at 'bad'.",
          "VNF: failed to parse 'layout' for node type 'bad'."}},
        {R"([{"header": 3}])", {"VNF: expected object or string at 'bad', found number."}},
        {R"([{"header": {}}])",
         {"VNF: 'header' cannot be empty at 'bad'.",
          "VNF: failed to parse layout header at 'bad'."}},
        {R"([{"header": "Size", "base": "plainShape"}])",
         {"VNF: attempting to reference layout header for 'plainShape' from 'bad', but that is not "
          "a base node."}},
        {R"([{"header": "Size", "base": "other"}])",
         {"VNF: cannot reference layout header 'Size' for 'other' from 'bad', as it has no "
          "layout."}},
        {R"([{"object": "frame"}])",
         {"VNF: expected array 'layout' or string 'base' at 'bad', found null."}},
        {R"([{"expand": true}])",
         {"VNF: missing 'object' or 'header' element in layout for 'bad'."}},
        {R"([4])", {"VNF: expected 'layout' item to be string or object in 'bad', found number."}},
        {R"({"a": 1})", {"VNF: expected 'layout' to be array, found object in 'bad'."}},
    };
    for (const auto& c : cases) {
        // Names the layout in each failure message, as the cases share the same lines of code.
        SCOPED_TRACE(c.layout);
        // A new scene for each case, so "bad" and the fixture's types are not already defined by
        // the case before.
        RecordingScene scene;
        ASSERT_TRUE(defineNodeType(scene));
        // Defined through a document of its own, so "other" is a valid base of "bad" but absent
        // from the text parsed below. That is how a reference to it arrives at "it has no layout".
        ASSERT_TRUE(parseVnfText(scene, R"({"other": {}})").ok);
        std::string text = vnfFixtureText("layouts.vnf");
        // The last brace closes the outermost object, so the new member lands inside it. The
        // leading comma relies on the fixture having at least one type already.
        text.insert(text.rfind('}'),
                    std::string(R"(, "bad": {"bases": ["shapeBase", "other"], "layout": )") +
                        c.layout + "}");
        const VnfParse result = parseVnfText(scene, text);
        EXPECT_FALSE(result.ok);
        std::string::size_type from = 0;
        // Each search starts where the previous line was found, which enforces the order. After a
        // miss the position stays put, so the remaining lines are still checked and reported.
        for (const char* line : c.lines) {
            const auto at = result.log.find(line, from);
            EXPECT_NE(at, std::string::npos) << line << "\nin\n" << result.log;
            if (at != std::string::npos) from = at;
        }
    }
}

}  // namespace
