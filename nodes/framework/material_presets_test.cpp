/*
 * Checks the two preset lookups: colours from the fixed complexIor table, and gems from a map that
 * the test fills itself.
 */
#include "nodes/framework/material_presets.h"

#include <gtest/gtest.h>

namespace qm::vessa_sdk::nodes {
namespace {

// The 0.3 grey of "propane" differs from the 0.5 fallback, so that row shows a real table hit.
TEST(ComplexIorPresetColor, ByExactName) {
    const struct {
        const char* name;
        math::Rgba expected;
    } cases[] = {
        {"gold", {0.982, 0.624, 0.227, 1}},
        {"aluminum", {0.93, 0.947, 0.973, 1}},
        {"soda_lime_bronze", {0.73, 0.44, 0.1, 1}},
        {"cycloOlefinB", {0.5, 0.5, 0.5, 1}},
        {"propane", {0.3, 0.3, 0.3, 1}},
        {"Gold", {0.5, 0.5, 0.5, 1}},
        {"unobtainium", {0.5, 0.5, 0.5, 1}},
        {"", {0.5, 0.5, 0.5, 1}},
    };
    for (const auto& c : cases) {
        math::Rgba out;
        EXPECT_EQ(complexIorPresetColor(out, c.name), c.expected) << c.name;
    }
}

TEST(GemPreset, MissingNamesGiveDiamondAndClearTransmittance) {
    GemPresets presets;
    presets.set("ruby", GemPreset{1.76, math::Rgba(0.9, 0.1, 0.2, 1.0)});
    EXPECT_EQ(gemPreset(presets, "ruby").ior, 1.76);
    // The map holds only "ruby" at this point and is passed by const reference, so this lookup
    // adds no entry.
    const GemPreset& missing = gemPreset(presets, "emerald");
    EXPECT_EQ(missing.ior, 2.42);
    EXPECT_EQ(missing.transmittance, math::Rgba(1.0, 1.0, 1.0, 1.0));
    // A new entry starts as the missing-name value.
    EXPECT_EQ(presets["sapphire"].ior, 2.42);
}

}  // namespace
}  // namespace qm::vessa_sdk::nodes
