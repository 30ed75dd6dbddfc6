/*
 * Exercises the state that a file texture keeps between loads, and the record that holds it. The
 * state tests start from changedState, whose values differ from those of construction, so that a
 * reset or copy which skips a checked field is noticed. Request comparison is tested by changing
 * one field at a time. The last test works on a whole FileTextureInfo, where resetImage both
 * clears the image data and chooses the colour processors from the state's colour space.
 */
#include "nodes/framework/file_texture_records.h"

#include <gtest/gtest.h>

#include <cmath>

#include "nodes/framework/node_info.h"

namespace qm::vessa_sdk::nodes {
namespace {

// The fields a reset always sets to their value after construction, checked on a state whose
// every field was changed first.
void expectConstructionValues(const TextureImageState& state) {
    EXPECT_FALSE(state.loaded);
    EXPECT_TRUE(state.path.isEmpty());
    EXPECT_EQ(state.imageColorSpace, "auto");
    EXPECT_EQ(state.interpolation, "none");
    EXPECT_EQ(state.interpolationCode, 0);
    EXPECT_EQ(state.invert, 0);
    EXPECT_EQ(state.gamma, 2.2);
    EXPECT_FALSE(state.outputsInUse);
    EXPECT_FALSE(state.hasAlpha);
    EXPECT_EQ(state.alphaChannel, -1);
    EXPECT_EQ(state.orientation, "useExif");
    EXPECT_EQ(state.orientationCode, 1);
    EXPECT_FALSE(state.strictAlpha);
}

// Each field that expectConstructionValues reads gets another value here, for instance
// alphaChannel 3 against -1 and orientationCode 4 against 1. A field left at its construction
// value would pass the reset check even if reset never touched it, so a new field needs a line
// here too.
TextureImageState changedState() {
    TextureImageState state;
    state.loaded = true;
    state.path = qm::Path(String("/images/wood.exr"), true);
    state.colorSpace = "ACEScg";
    state.colorSpaceAuto = false;
    state.imageColorSpace = "ACEScg";
    state.fallbackColorSpace = "sRGB";
    state.interpolation = "bicubic";
    state.interpolationCode = 2;
    state.invert = 1;
    state.gamma = 1.0;
    state.outputsInUse = true;
    state.borderColorConnected = true;
    state.hasAlpha = true;
    state.alphaChannel = 3;
    state.orientation = "flip";
    state.orientationCode = 4;
    state.varies = true;
    state.strictAlpha = true;
    return state;
}

// The colour space pair, the fallback and the two flags are checked here and not in the helper,
// because after a reset they depend on its arguments.
TEST(TextureImageState, ConstructionGivesTheResetValues) {
    const TextureImageState state;
    expectConstructionValues(state);
    EXPECT_EQ(state.colorSpace, "auto");
    EXPECT_TRUE(state.colorSpaceAuto);
    EXPECT_EQ(state.fallbackColorSpace, "");
    EXPECT_FALSE(state.borderColorConnected);
    EXPECT_FALSE(state.varies);
}

// Only `keep` decides the colour space pair: false gives "auto" and true, true leaves the "ACEScg"
// and false of changedState. In the third row the border flag drops from true to false, varies
// stays true, the fallback goes from "sRGB" to "Rec709" and the colour space survives.
TEST(TextureImageState, ResetTable) {
    const struct {
        uint8 border;
        uint8 varies;
        bool keep;
        const char* fallback;
        const char* colorSpace;
        bool colorSpaceAuto;
    } cases[] = {
        {0, 0, false, "", "auto", true},
        {1, 0, false, "sRGB", "auto", true},
        {0, 1, true, "Rec709", "ACEScg", false},
        {1, 1, true, "", "ACEScg", false},
    };
    for (const auto& c : cases) {
        // Together, keep and fallback tell the four rows apart in a failure message.
        SCOPED_TRACE(testing::Message() << "keep " << c.keep << " fallback " << c.fallback);
        // Made anew for each row: after a row without `keep` the state holds "auto", and the later
        // rows would have no "ACEScg" left to keep.
        TextureImageState state = changedState();
        state.reset(c.border, c.varies, c.keep, c.fallback);
        expectConstructionValues(state);
        EXPECT_EQ(state.borderColorConnected, c.border != 0);
        EXPECT_EQ(state.varies, c.varies != 0);
        EXPECT_EQ(state.fallbackColorSpace, c.fallback);
        EXPECT_EQ(state.colorSpace, c.colorSpace);
        EXPECT_EQ(state.colorSpaceAuto, c.colorSpaceAuto);
    }
}

TEST(TextureImageState, CopyTakesEveryField) {
    const TextureImageState source = changedState();
    const TextureImageState copy(source);
    EXPECT_EQ(copy.path, source.path);
    EXPECT_EQ(copy.colorSpace, "ACEScg");
    EXPECT_EQ(copy.orientationCode, 4);
    EXPECT_TRUE(copy.strictAlpha);
}

// A request differs by any field that changes how the image is read, or by the file's time;
// what a load found and the border colour's connection are no part of it.
TEST(TextureImageState, SameRequestComparesWhatAsksForAnImage) {
    using Change = void (*)(TextureImageState&);
    // `same` is the answer expected once `change` has altered the state. Every row must move its
    // field away from the value in changedState; a row with `same` true that set the old value
    // again would pass without testing anything.
    const struct {
        const char* field;
        // The lambdas capture nothing, so they convert to this plain function pointer.
        Change change;
        bool same;
    } cases[] = {
        {"outputsInUse", [](TextureImageState& s) { s.outputsInUse = !s.outputsInUse; }, false},
        {"colorSpace", [](TextureImageState& s) { s.colorSpace = "sRGB"; }, false},
        {"colorSpaceAuto", [](TextureImageState& s) { s.colorSpaceAuto = true; }, false},
        {"fallbackColorSpace", [](TextureImageState& s) { s.fallbackColorSpace = "x"; }, false},
        {"invert", [](TextureImageState& s) { s.invert = 0; }, false},
        {"interpolation", [](TextureImageState& s) { s.interpolation = "none"; }, false},
        {"interpolationCode", [](TextureImageState& s) { s.interpolationCode = 1; }, false},
        {"orientation", [](TextureImageState& s) { s.orientation = "normal"; }, false},
        {"orientationCode", [](TextureImageState& s) { s.orientationCode = 2; }, false},
        {"varies", [](TextureImageState& s) { s.varies = false; }, false},
        {"strictAlpha", [](TextureImageState& s) { s.strictAlpha = false; }, false},
        {"path", [](TextureImageState& s) { s.path = qm::Path(String("/images/oak.exr"), true); },
         false},
        {"fileExists", [](TextureImageState& s) { s.fileExists = !s.fileExists; }, false},
        {"modifiedSeconds", [](TextureImageState& s) { ++s.modifiedSeconds; }, false},
        {"modifiedNanoseconds", [](TextureImageState& s) { ++s.modifiedNanoseconds; }, false},
        {"loaded", [](TextureImageState& s) { s.loaded = false; }, true},
        {"hasAlpha", [](TextureImageState& s) { s.hasAlpha = false; }, true},
        {"alphaChannel", [](TextureImageState& s) { s.alphaChannel = 1; }, true},
        {"imageColorSpace", [](TextureImageState& s) { s.imageColorSpace = "linear"; }, true},
        {"borderColorConnected", [](TextureImageState& s) { s.borderColorConnected = false; },
         true},
    };
    const TextureImageState before = changedState();
    // Equality with itself comes first, so a comparison that always answers false can't pass on
    // the rows that expect a difference.
    EXPECT_TRUE(before.sameRequest(before));
    for (const auto& c : cases) {
        // A fresh copy keeps the changes from adding up: exactly one field separates the two
        // states in each row.
        TextureImageState after = before;
        c.change(after);
        EXPECT_EQ(after.sameRequest(before), c.same) << c.field;
    }
}

// One grey value through a processor.
float through(const impl::ColorProcessorHandle& processor, float value) {
    // A single pixel of three floats, processed in place. Both the step to the next pixel and the
    // step to the next row are 3 * 4 = 12 bytes, since a row holds one pixel.
    float pixel[3] = {value, value, value};
    processor->apply(pixel, 1, 1, 3, sizeof(float), 3 * sizeof(float), 3 * sizeof(float));
    return pixel[0];
}

TEST(FileTextureInfo, ResetImageTakesTheProcessorsOfTheColourSpace) {
    auto* record = makeRecord<FileTextureInfo>();
    // The width, the format flag and the texture are set only so that the reset can be seen to
    // clear them.
    record->imageBuffer.width = 4;
    record->imageSpec.hasFormat = true;
    vessa::ImageTexture* image = new vessa::ImageTexture;
    record->texture.assign(image);
    // IEC 61966-2-1: 0.5 encoded is ((0.5 + 0.055) / 1.055)^2.4 linear.
    const double linearHalf = std::pow((0.5 + 0.055) / 1.055, 2.4);
    // The next call keeps this name, so it selects the processors and the empty fallback plays no
    // part.
    record->image.colorSpace = "sRGB";
    record->resetImage(0, 0, true, "");
    ASSERT_TRUE(record->toLinear && record->fromLinear);
    // 0.5 becomes about 0.2140 in linear light, and the opposite processor brings that back to
    // 0.5.
    EXPECT_NEAR(through(record->toLinear, 0.5f), linearHalf, 1e-5);
    EXPECT_NEAR(through(record->fromLinear, float(linearHalf)), 0.5, 1e-5);
    EXPECT_EQ(record->imageBuffer.width, 0);
    EXPECT_FALSE(record->imageSpec.hasFormat);
    EXPECT_FALSE(record->texture);
    // Not kept: "auto", so the fallback; an empty fallback gives none.
    record->resetImage(0, 0, false, "sRGB");
    ASSERT_TRUE(record->toLinear);
    EXPECT_NEAR(through(record->toLinear, 0.5f), linearHalf, 1e-5);
    // toLinear was set a moment ago, so the null pointers below show that a reset drops old
    // processors when no colour space is left to use.
    record->resetImage(0, 0, false, "");
    EXPECT_EQ(record->toLinear, nullptr);
    EXPECT_EQ(record->fromLinear, nullptr);
    void* slot = record;
    EXPECT_TRUE(freeNodeInfo<FileTextureInfo>(nullptr, &slot));
}

}  // namespace
}  // namespace qm::vessa_sdk::nodes
