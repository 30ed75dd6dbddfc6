/*
 * Checks what SVG handles refer to: nothing for an orphan, one shared document for copies, and a
 * separate document for each default handle and spare vector slot. Icons are also drawn through
 * the scene, node and library handles, and the results are judged by size, text or a sample pixel.
 * Two helpers carry most checks: one reads the reference count to show who holds a document, the
 * other tells a fresh document from an orphan or a drawn one.
 */
#include "sdk/api/svg_handle.h"

#include <gtest/gtest.h>

#include <string>

#include "corelib/icons.h"
#include "corelib/test_support.h"
#include "sdk/testing/handle_test_support.h"
#include "sdk/defs/lib_info.h"
#include "sdk/api/lib_info_handle.h"
#include "sdk/testing/node_fixture_test_support.h"
#include "sdk/api/node_handle.h"
#include "sdk/api/scene_handle.h"
#include "sdk/svg/svg.h"

namespace qm::vessa_sdk {
namespace {

using qm::testing::consoleOutputOf;
using testing::describe;

// The three colour bytes differ, so a mix-up of red and blue shows in a single pixel.
constexpr const char* kSquare = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 8 8">)"
                                R"(<rect width="8" height="8" fill="#123456"/></svg>)";

int32 referencesOf(const Svg& svg) {
    // The cast needs a handle whose document is an impl::Svg, and an orphan must not be passed, as
    // the count is read from the object.
    return static_cast<const impl::Svg*>(svg.impl())->refCount();
}

// An empty document: no text, no bitmap, no failure yet.
bool isEmptyDocument(const Svg& svg) {
    // The handle is tested first, so an orphan counts as not empty rather than as a document
    // without content.
    return svg && !svg.ok() && svg.xres() == 0 && svg.svg().isEmpty() && svg.status().isEmpty();
}

TEST(SvgHandle, OrphanAnswersNeutralValuesAndSaysNothing) {
    Svg orphan(nullptr);
    struct Row {
        const char* method;
        std::string result, expected;
    };
    std::vector<Row> rows;
    // The calls run inside the capture so that anything they print lands in log; the results are
    // compared after it ends.
    const std::string log = consoleOutputOf([&] {
        rows = {
            {"render", describe(orphan.render(16, 16, kSquare)), "false"},
            {"svg", describe(orphan.svg()), "\"\""},
            {"ok", describe(orphan.ok()), "false"},
            {"status", describe(orphan.status()), "\"\""},
            {"xres", describe(orphan.xres()), "-1"},
            {"yres", describe(orphan.yres()), "-1"},
            {"buf",
             describe(orphan.buf().ptr == nullptr && orphan.buf().count == 0 &&
                      orphan.buf().type == DataType::Null && orphan.buf().stride == 0),
             "true"},
            {"bg", describe(orphan.bg()), "0"},
            {"bgr", describe(orphan.bgr()), "false"},
            {"swapRB", describe(orphan.swapRB()), "false"},
            {"getPixel", describe(int(orphan.getPixel(0, 0).a)), "0"},
            {"write", describe(orphan.write("x.png")), "false"},
        };
        // Has no result to put in a row, so the unchanged handle and the empty log are its whole
        // check.
        orphan.clear();
    });
    for (const Row& row : rows) EXPECT_EQ(row.result, row.expected) << row.method;
    EXPECT_EQ(log, "");
    EXPECT_TRUE(orphan.isNull());
}

TEST(SvgHandle, EachDefaultHandleMakesItsOwnDocumentThatCopiesShare) {
    Svg first;
    Svg second;
    EXPECT_TRUE(isEmptyDocument(first));
    EXPECT_NE(first, second);
    EXPECT_EQ(referencesOf(first), 1);

    const Svg copy = first;
    EXPECT_EQ(referencesOf(first), 2);
    // Drawn through one handle and read through the other, which works only if both refer to the
    // same document.
    ASSERT_TRUE(first.render(12, 14, kSquare));
    EXPECT_EQ(copy.xres(), 12);
    EXPECT_EQ(copy.yres(), 14);
    EXPECT_TRUE(isEmptyDocument(second));
}

TEST(SvgHandle, IconsRenderThroughTheSceneNodeAndLibraryHandles) {
    const StringVector coreIcons = icons::svgIconNames();
    ASSERT_FALSE(coreIcons.empty());
    // The height of 0 leaves it to be derived: at 24 wide this icon comes out 10 high.
    const Svg byName = Scene::renderSvg(coreIcons[0], 24, 0, 0, true);
    EXPECT_TRUE(byName.ok()) << byName.status().buf();
    EXPECT_EQ(byName.xres(), 24);
    EXPECT_EQ(byName.yres(), 10);
    // The document holds its text without a byte order mark, so a mark in the source is removed
    // before comparing.
    EXPECT_EQ(byName.svg(), Scene::findSvg(coreIcons[0]).removeUtf8Bom());
    EXPECT_EQ(referencesOf(byName), 1);
    // An unknown name gives an empty document, while the null node and library handles below give
    // orphans.
    EXPECT_TRUE(isEmptyDocument(Scene::renderSvg("noSuchIconAnywhere", 24, 24)));

    // A node draws its own icon, and without one the default node icon.
    testing::SceneNode node;
    const Node handle(node.node);
    const Svg fallback = handle.renderSvg(16, 16);
    EXPECT_TRUE(fallback.ok()) << fallback.status().buf();
    EXPECT_EQ(fallback.svg(), handle.svgIcon(false));
    node->setIcon(kSquare);
    const Svg own = handle.renderSvg(16, 16, 0, true);
    ASSERT_TRUE(own.ok()) << own.status().buf();
    // The blue of #123456 is 0x56. The icon is drawn in BGR order, so reading the bytes as RGB
    // would give 0x12 instead.
    EXPECT_EQ(own.getPixel(8, 8).b, 0x56);
    EXPECT_EQ(referencesOf(own), 1);
    EXPECT_TRUE(Node().renderSvg(16, 16).isNull());

    // A library draws the icon its definition text gives.
    auto* lib = new impl::LibInfo;
    const std::string text = std::string(R"({"libInfo": {"version": "1", "sdkVersion": "1",)") +
                             R"( "svgIcon": "<svg xmlns='http://www.w3.org/2000/svg')" +
                             R"( width='4' height='4'><rect width='4' height='4'/></svg>"}})";
    ASSERT_TRUE(lib->load(impl::kBuiltInLibPath, text.c_str())) << lib->status().buf();
    const LibInfo library(lib);
    // The handle has its own reference by now, so the one from creation can be given back; done
    // earlier, this would destroy the definition.
    lib->decRef();
    const Svg libraryIcon = library.renderSvg(20, 10);
    EXPECT_TRUE(libraryIcon.ok()) << libraryIcon.status().buf();
    EXPECT_EQ(libraryIcon.getPixel(10, 5).a, 255);
    EXPECT_TRUE(LibInfo().renderSvg(20, 10).isNull());
}

TEST(SvgHandle, VectorSlotsOutsideTheSizeHoldTheirOwnEmptyDocuments) {
    Svg drawn;
    ASSERT_TRUE(drawn.render(10, 10, kSquare));
    SvgVector list;
    list.push_back(drawn);
    // One element in a capacity of 2 leaves slot 1 spare, which the next line reads.
    ASSERT_EQ(list.capacity(), 2u);
    const Svg spare = list.data()[1];
    EXPECT_TRUE(isEmptyDocument(spare));
    EXPECT_NE(spare, drawn);
    // A read past the size gives an empty document as well, never an orphan.
    EXPECT_TRUE(isEmptyDocument(list[7]));

    list.push_back(drawn);
    // The three are drawn itself and slots 0 and 1.
    EXPECT_EQ(referencesOf(drawn), 3);
    list.pop_back();
    // The freed slot's reference went at once; a new document of its own took the slot.
    EXPECT_EQ(referencesOf(drawn), 2);
    EXPECT_TRUE(isEmptyDocument(list.data()[1]));
    // The local spare still holds the slot's first document, so its address cannot have been
    // reused and a difference proves a new one.
    EXPECT_NE(list.data()[1], spare);

    list.resize(4);
    EXPECT_TRUE(isEmptyDocument(list[3]));
    EXPECT_EQ(list[0], drawn);
    const SvgVector copy = list.dup();
    EXPECT_EQ(copy.size(), 4u);
    EXPECT_EQ(copy[0], drawn);
    // The duplicate has slots of its own but refers to the same documents, even for the empty
    // ones.
    EXPECT_EQ(copy[3], list[3]);
    list.clear();
    // Clearing the list drops its reference; drawn and copy[0] remain.
    EXPECT_EQ(referencesOf(drawn), 2);
}

}  // namespace
}  // namespace qm::vessa_sdk
