// The SDK icon table is filled once per process, so these tests have a program of their own.
#include "sdk/svg_icons.h"

#include <gtest/gtest.h>

#include <atomic>

#include "corelib/icons.h"
#include "sdk/node_fixture_test_support.h"

namespace qm::vessa_sdk::impl {
namespace {

// Made with Python: zlib.compress(text) of the texts the tests expect back.
constexpr unsigned char kSphereLight[] = {
    0x78, 0x9c, 0xb3, 0x29, 0x2e, 0x4b, 0x57, 0xc8, 0x4c, 0xb1, 0x55, 0x2f, 0x2e, 0xc8, 0x48, 0x2d,
    0x4a, 0xf5, 0xc9, 0x4c, 0xcf, 0x28, 0x51, 0xd7, 0xb7, 0x03, 0x00, 0x61, 0x5a, 0x07, 0xf1};
constexpr unsigned char kHelp[] = {0x78, 0x9c, 0xb3, 0x29, 0x2e, 0x4b, 0x57, 0xc8, 0x4c, 0xb1,
                                   0x55, 0x2f, 0x4e, 0xc9, 0xd6, 0xcd, 0x48, 0xcd, 0x29, 0x50,
                                   0xd7, 0xb7, 0x03, 0x00, 0x47, 0x23, 0x06, 0x8a};
constexpr unsigned char kBom[] = {0x78, 0x9c, 0x7b, 0xbf, 0x7b, 0xbf, 0x4d, 0x71, 0x59,
                                  0xba, 0x42, 0x66, 0x8a, 0xad, 0x7a, 0x52, 0x7e, 0xae,
                                  0xba, 0xbe, 0x1d, 0x00, 0x51, 0x0e, 0x07, 0x19};
constexpr unsigned char kUnnamed[] = {0x78, 0x9c, 0xb3, 0x29, 0x2e, 0x4b, 0x57, 0xc8, 0x4c,
                                      0xb1, 0x55, 0x2f, 0xcd, 0xcb, 0x4b, 0xcc, 0x4d, 0x4d,
                                      0x51, 0xd7, 0xb7, 0x03, 0x00, 0x41, 0xcd, 0x06, 0x5a};

// Counts the calls of countedIcon over the whole process; no test resets it.
std::atomic<int> g_countedCalls{0};

// Stands in the table beside the inflating accessors to show how often the lookup calls one. The
// array is static because the returned pointer must outlive the call, and the size leaves out the
// literal's terminating zero.
SvgBytes countedIcon() {
    static constexpr unsigned char kText[] = "<svg id='counted'/>";
    ++g_countedCalls;
    return {kText, sizeof(kText) - 1};
}

// Each embeddedSvg instantiation keeps its own inflated bytes, told apart by the array it is
// given. The entries are not in name order, which gives the sorting of svgIconNames something to
// do.
constexpr SvgIconEntry kTestIcons[] = {
    {"sphereLight_svg", embeddedSvg<kSphereLight, sizeof(kSphereLight)>},
    {"help_svg", embeddedSvg<kHelp, sizeof(kHelp)>},
    {"bom_svg", embeddedSvg<kBom, sizeof(kBom)>},
    {"unnamed_svg", embeddedSvg<kUnnamed, sizeof(kUnnamed)>},
    {"counted_svg", countedIcon},
};

class SvgIcons : public ::testing::Test {
protected:
    // Runs once before the suite's first test. Registering before each test would fail from the
    // second one on, because the table can be filled only once.
    static void SetUpTestSuite() { ASSERT_TRUE(registerSvgIcons(kTestIcons)); }
};

TEST_F(SvgIcons, FindsTheTextsPythonCompressed) {
    struct Case {
        const char* name;
        const char* text;
    };
    // Case and suffix are both ignored, so three spellings reach one entry. An empty name is
    // looked up as "unnamed", while an unknown name gives empty text.
    const Case cases[] = {
        {"sphereLight", "<svg id='sphereLight'/>"},
        {"SPHERELIGHT", "<svg id='sphereLight'/>"},
        {"spherelight_SVG", "<svg id='sphereLight'/>"},
        {"bom", "<svg id='bom'/>"},  // the byte-order mark is dropped
        {"", "<svg id='unnamed'/>"},
        {"noSuchIcon", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(findSvg(c.name), c.text) << "'" << c.name << "'";
}

TEST_F(SvgIcons, ACoreIconWinsOverTheSdkEntryOfItsName) {
    EXPECT_EQ(findSvg("help"), icons::svgIcon("help"));
    // Makes sure the check above means something: the two icons of this name have different texts.
    EXPECT_NE(findSvg("help"), "<svg id='sdk-help'/>");
    // Only the exact core name is the core's: another case reaches the SDK entry.
    EXPECT_EQ(findSvg("Help"), "<svg id='sdk-help'/>");
}

TEST_F(SvgIcons, CallsAnAccessorOncePerProcess) {
    EXPECT_EQ(findSvg("counted"), "<svg id='counted'/>");
    EXPECT_EQ(findSvg("COUNTED"), "<svg id='counted'/>");
    // Both spellings share one kept result. No other test looks this icon up, so the count of 1
    // does not depend on test order.
    EXPECT_EQ(g_countedCalls.load(), 1);
}

TEST_F(SvgIcons, NamesAreTheSortedSdkNamesThenTheCoreNames) {
    // The core names are appended unfiltered, so "help" stays among the SDK names although the
    // core set has an icon of that name.
    StringVector expected{"bom", "counted", "help", "sphereLight", "unnamed"};
    for (const String& name : icons::svgIconNames()) expected.push_back(name);
    const StringVector names = svgIconNames();
    EXPECT_TRUE(names.equalTo(expected)) << names.join(",").buf();
    EXPECT_TRUE(svgIconNames().equalTo(names));
}

// The suite's setup has already filled the table, so even the same list is refused.
TEST_F(SvgIcons, ASecondRegistrationIsRefused) {
    EXPECT_FALSE(registerSvgIcons(kTestIcons));
}

TEST_F(SvgIcons, NodesWithoutAnIconTakeTheFirstBaseIconFound) {
    testing::SceneNode lamp("lamp", "lamp1");
    // The bases are tried in order: the first has no icon, the second gives the result and "help"
    // is not reached. With true as the argument the bases do not count and the text is empty.
    lamp->setBases(StringVector{"noSuchIcon", "sphereLight", "help"});
    EXPECT_EQ(lamp->svgIcon(false), "<svg id='sphereLight'/>");
    EXPECT_TRUE(lamp->svgIcon(true).isEmpty());
    lamp->setBases(StringVector{"noSuchIcon"});
    EXPECT_EQ(lamp->svgIcon(false), icons::defaultNodeSvgIcon());
}

}  // namespace
}  // namespace qm::vessa_sdk::impl
