/*
 * Tests the parts of a texture set that need few or no files: the order of the channel table, the
 * match words, the summary, handles without a set and the factory. Most tests go through the
 * public handle; the table and factory tests use the implementation directly, to see the order,
 * reference count and extension list that the handle does not show.
 */
#include "sdk/handles/pbr_texture_set.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corelib/test_support.h"
#include "sdk/api/pbr_texture_set_handle.h"
#include "sdk/defs/static_tables.h"
#include "sdk/testing/handle_test_support.h"
#include "sdk/testing/pbr_test_support.h"

namespace qm::vessa_sdk::testing {
namespace {

using qm::testing::texts;
using Texts = std::vector<std::string>;

// This order is not the channel order of the results: opacity comes first here, while a summary
// puts the colour before the normal map. The word lists are left empty because only the order of
// the entries is checked.
TEST(PbrTextureSet, FileNamesAreMatchedInTheHashMapOrderOfTheChannels) {
    StringVector lists[impl::kPbrChannelCount];
    Texts order;
    for (const impl::PbrChannelWords& channel : impl::pbrChannelTable(lists))
        order.push_back(impl::pbrChannelName(channel.channel).buf());
    EXPECT_EQ(order, (Texts{"opacity", "roughness", "displacement", "color", "aniso", "specular",
                            "ao", "bump", "anisoRotation", "metallic", "emission", "scattering",
                            "normal", "glossiness"}));
}

// "NORMAL" finds the channel and its word goes to the end of the default list, while "normals" is
// no channel and changes nothing.
TEST(PbrTextureSet, AddMatchAppendsToTheChannelNamedInAnyCase) {
    PbrTextureSet set;
    set.addMatch("NORMAL", "nmap");
    set.addMatch("normals", "nothing");
    EXPECT_EQ(texts(set.getMatches("normal")),
              (Texts{"normalgl", "normaldx", "normal", "normgl", "normdx", "norm", "nor_gl",
                     "nor_dx", "nor", "nrm", "nmap"}));
    EXPECT_TRUE(set.getMatches("normals").empty());
    // An untouched set gives the default words, which shows that the other channels kept theirs.
    const PbrTextureSet fresh;
    for (int channel = 0; channel < impl::kPbrChannelCount; ++channel) {
        const String name = impl::pbrChannelName(channel);
        if (name == "normal") continue;
        EXPECT_EQ(texts(set.getMatches(name)), texts(fresh.getMatches(name))) << name.buf();
    }
}

// One list is seen from three sides: "b", appended to `mine` after the set, shows in getMatches,
// and "c", appended to the list returned, shows in `mine`.
TEST(PbrTextureSet, SetMatchesAndGetMatchesShareTheLists) {
    PbrTextureSet set;
    StringVector mine{"a"};
    set.setMatches("Normal", mine);
    mine.push_back("b");
    EXPECT_EQ(texts(set.getMatches("normal")), (Texts{"a", "b"}));
    StringVector theirs = set.getMatches("normal");
    theirs.push_back("c");
    EXPECT_EQ(texts(mine), (Texts{"a", "b", "c"}));
    set.setMatches("normals", StringVector{"x"});
    EXPECT_EQ(texts(set.getMatches("normal")), (Texts{"a", "b", "c"}));
}

struct PbrTextureSetSummary : PbrFolder {};

TEST_F(PbrTextureSetSummary, OneTabbedLinePerChannelFoundWithoutAFinalBreak) {
    PbrTextureSet set;
    EXPECT_EQ(std::string(set.summary().buf()), "");
    // The normal map is created and resolved first, so the colour on the first line shows that the
    // summary goes by channel.
    const std::string folder = touch({"Tile_Normal.png", "Tile_Color.png"});
    set.resolve((folder + "/Tile_Normal.png").c_str());
    EXPECT_EQ(std::string(set.summary().buf()),
              "color:\t\t" + folder + "/Tile_Color.png\nnormal:\t\t" + folder + "/Tile_Normal.png");
    EXPECT_TRUE(set.hasColor());
    EXPECT_TRUE(set.hasNormal());
    EXPECT_FALSE(set.hasAO());
}

// Each operation is called on a handle that holds null, and must return its empty answer.
TEST(PbrTextureSet, AnOrphanAnswersEmpty) {
    PbrTextureSet orphan(nullptr);
    orphan.addMatch("color", "c");
    orphan.setMatches("color", StringVector{"c"});
    const ResultRow rows[] = {
        {"resolve", describe(orphan.resolve("/x/Wood_Color.png")), "0"},
        {"summary", describe(orphan.summary()), "\"\""},
        {"getMatches", describe(orphan.getMatches("color").size()), "0"},
        {"inputPath", describe(orphan.inputPath()), "\"\""},
        {"resolvedPaths", describe(orphan.resolvedPaths().size()), "0"},
        {"numResolvedPaths", describe(orphan.numResolvedPaths()), "0"},
        {"applyTo", describe(orphan.applyTo(Node())), "false"},
        {"color", describe(orphan.color()), "\"\""},
        {"hasColor", describe(orphan.hasColor()), "false"},
    };
    for (const ResultRow& row : rows) EXPECT_EQ(row.actual, row.expected) << row.method;
}

TEST(PbrTextureSet, TheFactoryMakesASetWithTheImageExtensionsAndNoReference) {
    interfaces::IPbrTextureSet* made = impl_createTextureSet();
    auto* set = dynamic_cast<impl::PbrTextureSet*>(made);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->refCount(), 0);
    EXPECT_EQ(texts(set->imageExts()), (Texts{".png", ".jpg", ".jpeg", ".bmp", ".tga", ".tif",
                                              ".tiff", ".iff", ".dpx", ".exr", ".hdr"}));
    // Each set has a copy of its own.
    EXPECT_NE(set->imageExts().impl(), impl::pbrImageExts.impl());
    // The count is still zero and the destructor is private, so this handle takes the first
    // reference and its release is what frees the set.
    PbrTextureSet held(made);
}

}  // namespace
}  // namespace qm::vessa_sdk::testing
