/*
 * Checks the five list functions against the colour spaces of the configuration. Expected lists
 * are built from the same colorSpaces() call, so they follow the configuration in force; one test
 * names the first entries literally.
 */
#include "nodes/color_space_enums.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corelib/test_support.h"
#include "sdk/api/color_config.h"

namespace {

using qm::StringVector;
using qm::testing::texts;

// Takes its argument by value, so the caller's list stays as it was while the names are added to
// the copy.
std::vector<std::string> withFirst(std::vector<std::string> first) {
    for (const std::string& name : texts(qm::vessa_sdk::ColorConfig::colorSpaces()))
        first.push_back(name);
    return first;
}

TEST(ColorSpaceEnumValues, EachPutsItsChoiceBeforeTheConfigurationsNames) {
    struct Case {
        void (*function)(StringVector*);
        std::vector<std::string> first;
    };
    const Case cases[] = {
        {ocioDisplay_colorSpace_enumValues, {}},
        {settings_colorSpace_enumValues, {}},
        {optional_colorSpace_enumValues, {"None"}},
        {renderPass_colorSpace_enumValues, {"Auto"}},
        {fileTexture_colorSpace_enumValues, {"Auto"}},
    };
    for (const Case& c : cases) {
        StringVector values;
        c.function(&values);
        EXPECT_EQ(texts(values), withFirst(c.first));
        c.function(nullptr);  // ignored
    }
}

TEST(ColorSpaceEnumValues, RenderPassStartsAutoThenTheBuiltInNames) {
    StringVector values;
    renderPass_colorSpace_enumValues(&values);
    // Fatal, because begin() + 4 below would run past the end of a shorter list.
    ASSERT_GE(values.size(), 4u);
    const std::vector<std::string> all = texts(values);
    const std::vector<std::string> start(all.begin(), all.begin() + 4);
    EXPECT_EQ(start, (std::vector<std::string>{"Auto", "linear", "sRGB", "Rec709"}));
}

TEST(ColorSpaceEnumValues, AppendAfterNamesAlreadyThereWithoutRemovingAny) {
    // sRGB is also a name of the configuration, so the result holds it twice.
    StringVector values{"keep", "sRGB"};
    renderPass_colorSpace_enumValues(&values);
    EXPECT_EQ(texts(values), withFirst({"keep", "sRGB", "Auto"}));
}

}  // namespace
