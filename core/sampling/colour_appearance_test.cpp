#include "core/sampling/colour_appearance.h"

#include <gtest/gtest.h>

#include "core/testing/oracle_test_support.h"
#include "corelib/pcg_rng.h"
#include "corelib/version.h"

namespace qm::vessa {
namespace {

using testing::BinaryWriter;
using testing::runOracle;
using testing::TempFolder;

TEST(ViewingConditions, DefaultsAreTheAverageSurroundUnderD65) {
    const ViewingConditions& c = defaultViewingConditions();
    EXPECT_EQ(&c, &defaultViewingConditions());
    EXPECT_EQ(c.whiteY, 100.0f);
    EXPECT_EQ(c.backgroundY, 20.0f);
    EXPECT_EQ(c.adaptingLuminance, 50.0f);
    EXPECT_NEAR(c.achromaticWhite, 35.94167f, 1e-4f);
    // A null record means the defaults.
    const math::Vec3f white{97.5553284f, 101.646873f, 108.476807f};
    const math::Vec3f byDefault = ciecam02Compress(white, nullptr);
    const math::Vec3f explicitly = ciecam02Compress(white, &c);
    EXPECT_EQ(byDefault.x, explicitly.x);
    EXPECT_NEAR(byDefault.y, 11.9f, 0.05f);
}

// The eighteen fields, A_w and the CAM16-UCS coordinates of random colours against an independent
// numpy computation of CAM16 from the first six fields.
TEST(ViewingConditions, FieldsAndForwardModelMatchNumpyCam16) {
    TempFolder folder;
    BinaryWriter out(folder / "cam16.bin");
    const ViewingConditions& c = defaultViewingConditions();
    static_assert(sizeof(ViewingConditions) == 18 * sizeof(float));
    out.put(c);
    PcgRng rng(12);
    for (int i = 0; i < 2000; ++i) {
        // Colours of the sRGB gamut (linear, not black), as a sensor sees them.
        const float r = rng.uniformFloat() + 0.01f, g = rng.uniformFloat(), b = rng.uniformFloat();
        const math::Vec3f xyz{0.4124f * r + 0.3576f * g + 0.1805f * b,
                              0.2126f * r + 0.7152f * g + 0.0722f * b,
                              0.0193f * r + 0.1192f * g + 0.9505f * b};
        out.put(xyz).put(ciecam02Forward(xyz, nullptr));
    }
    ASSERT_TRUE(out.close());
    EXPECT_EQ(
        runOracle(VESSA_SAMPLING_TESTDATA, "colour_oracle.py", "cam16 " + (folder / "cam16.bin")),
        0);
}

TEST(EngineVersion, IsTheCoreLibrarysRelease) {
    EXPECT_EQ(vessaVersion(), Version(26, 4, 0, 0));
    EXPECT_EQ(vessaBuildDate(), qmCoreBuildDate());
}

}  // namespace
}  // namespace qm::vessa
