/*
 * Checks the name parsers against a table of spellings, then the parseModes call that leaves both
 * codes in a Texture3dPlacement.
 */
#include "nodes/parse_modes.h"

#include <gtest/gtest.h>

#include "nodes/texture3d_info.h"

namespace qm::vessa_sdk::nodes {
namespace {

TEST(ParseModes, NamesGiveTheirEnumPositionsIgnoringCase) {
    const struct {
        const char* name;
        int32 projection;
        int32 space;
    } cases[] = {
        {"surface", 0, 1},     {"CUBIC", 1, 1},   {"planar", 2, 1},    {"Spherical", 3, 1},
        {"cylindrical", 4, 1}, {"screen", 5, 1},  {"screenfit", 6, 1}, {"object", 0, 0},
        {"WORLD", 0, 2},       {"uniform", 0, 1}, {"", 0, 1},          {" cubic", 0, 1},
    };
    // Each name goes through both parsers, so "planar" expects 2 as a projection and the fallback
    // 1 as a space. " cubic" gives 0 because its leading blank is not trimmed.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parseProjection(c.name), c.projection);
        EXPECT_EQ(parseSpace(c.name), c.space);
    }
}

// Unbound bindings answer their cached texts.
TEST(ParseModes, RecordTakesItsCachedTexts) {
    Texture3dPlacement info;
    EXPECT_EQ(info.resolution, math::Vec2(0.0, 0.0));
    EXPECT_EQ(info.aspect, 1.0);
    info.projection.value = "Cylindrical";
    info.space.value = "world";
    info.parseModes();
    EXPECT_EQ(info.projectionCode, 4);
    EXPECT_EQ(info.spaceCode, 2);
}

}  // namespace
}  // namespace qm::vessa_sdk::nodes
