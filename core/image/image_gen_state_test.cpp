// The post-effect state on scenes made through the public SDK: the effect switches, the lens
// filters and the aperture outline.
#include "core/image/image_gen_state.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/image/camera_readers.h"
#include "core/image/exposure.h"
#include "core/testing/camera_scene_test_support.h"
#include "corelib/test_support.h"

namespace qm::vessa {
namespace {

// A type derived from the grating filter, as the lens filters may list it.
const char* const kGratingTypes = R"({
    "starGrating": {"bases": ["gratingFilter"]}
})";

// Tests edit the camera, lens and sensor nodes first and then call bind, since the state reads
// those nodes only while binding. One state lives through a whole test, so later bindings also
// show that earlier values are replaced.
class PostEffectState : public testing::CameraScene {
protected:
    // A failed assertion here keeps the test body from running, so no test goes on without the
    // derived grating type.
    void SetUp() override {
        CameraScene::SetUp();
        ASSERT_TRUE(sdk.parseDefs(kGratingTypes));
    }
    // Appends to whatever node `lens` holds at the time, so reassigning `lens` redirects later
    // filters. The number is ignored for types other than "ndFilter".
    vessa_sdk::Node addFilter(const char* type, double ndNumber = 1) {
        const vessa_sdk::Node filter = sdk.createNode(type);
        if (filter.type() == "ndFilter") filter.input("ndNumber") = ndNumber;
        lens.input("filters").appendElement() = filter;
        return filter;
    }
    // Each call replaces `log`, which therefore holds the console output of the latest binding
    // alone.
    void bind() {
        log = qm::testing::consoleOutputOf([&] { state.setScene(sdk); });
    }
    ImageGenState state;
    std::string log;
};

TEST_F(PostEffectState, ConstructedWithEveryEffectOff) {
    const ImageGenState fresh;
    EXPECT_FALSE(fresh.scene());
    EXPECT_FALSE(fresh.anyEffectOn());
    EXPECT_EQ(fresh.ndTransmission(), 1);
    EXPECT_EQ(fresh.sharpness, 0.75f);
    EXPECT_EQ(fresh.gratingRotation, 0);
    EXPECT_TRUE(fresh.apertureOutline().empty());
    for (const KernelSet* set :
         {&fresh.diffractionKernels, &fresh.bloomKernels, &fresh.thirdKernels}) {
        EXPECT_EQ(set->parameters[0], -1);
        EXPECT_EQ(set->parameters[1], -1);
    }
    EXPECT_FALSE(fresh.diffractionReady || fresh.bloomInitialised || fresh.bloomReady);
}

TEST_F(PostEffectState, EffectSwitches) {
    struct Case {
        const char* diffraction;
        const char* apply;
        double uniform, vertical;
        bool wantDiffraction, wantBloom, wantEachLevel;
    };
    // In the first row 0 and 0.0005 are both under 0.001, so bloom goes off although it is asked
    // for. In the second, 0.001 is not below the limit and bloom stays on. The fourth shows that
    // the each-level flag is cleared together with bloom.
    const Case cases[] = {
        {"atEnd", "atEnd", 0, 0.0005, true, false, false},
        {"never", "atEnd", 0, 0.001, false, true, false},
        {"never", "eachLevel", 0.5, 0, false, true, true},
        {"never", "eachLevel", 0.0009, 0.0009, false, false, false},
        {"", "", 0.5, 0.5, false, false, false},
        {"atEnd", "never", 0.5, 0, true, false, false},
    };
    // The rows share one state, so the fourth must clear the two bloom flags that the third has
    // set.
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.diffraction << " / " << c.apply << " " << c.uniform
                                          << ", " << c.vertical);
        lens.input("aperture").input("diffraction") = c.diffraction;
        const vessa_sdk::Input bloom = sensor.input("bloom");
        bloom.input("apply") = c.apply;
        bloom.input("uniform") = c.uniform;
        bloom.input("vertical") = c.vertical;
        bind();
        EXPECT_EQ(state.diffractionOn(), c.wantDiffraction);
        EXPECT_EQ(state.bloomOn(), c.wantBloom);
        EXPECT_EQ(state.bloomAtEachLevel(), c.wantEachLevel);
        EXPECT_EQ(state.anyEffectOn(), c.wantDiffraction || c.wantBloom);
        EXPECT_EQ(log, "");
    }
    // Unbound again, nothing is on.
    state.setScene(vessa_sdk::Scene(nullptr));
    EXPECT_FALSE(state.anyEffectOn());
    EXPECT_EQ(state.ndTransmission(), 1);
}

TEST_F(PostEffectState, NeutralDensityFiltersAndTheGratingFilter) {
    bind();
    EXPECT_EQ(state.ndTransmission(), 1);
    EXPECT_FALSE(gratingFilterNode(state));

    addFilter("ndFilter", 0.125);
    const vessa_sdk::Node grating = addFilter("gratingFilter");
    const vessa_sdk::Node nd = addFilter("ndFilter", 0.125);
    addFilter("starGrating");
    bind();
    // 0.125 * 0.125 = 0.015625 is exact in binary, which permits an exact comparison. The two
    // grating filters add no factor.
    EXPECT_EQ(state.ndTransmission(), 0.015625f);
    EXPECT_EQ(gratingFilterNode(state), grating);

    // An ND number that is not a number lets the light through, with a warning.
    nd.input("ndNumber") = std::nan("");
    bind();
    // The invalid number counts as a factor of 1, leaving 0.125 from the other filter.
    EXPECT_EQ(state.ndTransmission(), 0.125f);
    EXPECT_NE(log.find("Cam1"), std::string::npos) << log;

    // Wherever it stands, the first grating is found, by its base type too.
    lens = sdk.createNode("thinLens", "Lens2");
    // The filters added so far stay behind on the former lens, so only the 0.5 filter below counts
    // towards the transmission.
    camera.input("lens") = lens;
    addFilter("ndFilter", 0.5);
    const vessa_sdk::Node star = addFilter("starGrating");
    addFilter("gratingFilter");
    bind();
    EXPECT_EQ(state.ndTransmission(), 0.5f);
    EXPECT_EQ(gratingFilterNode(state), star);
}

TEST_F(PostEffectState, ApertureOutline) {
    struct Case {
        const char* shape;
        const char* mode;
        uint64 blades;
        double rotation;
        uint64 wantCount;
        double wantRadius, wantFirstAngle;
    };
    // At 50 mm and f/2 the radius is 0.05 / 2 / 2 = 0.0125 m. In the shutter row 2^10 / 64 = 16,
    // whose root gives f/4 and half that radius. The billion blades are cut to the cap, and 0
    // blades give an empty outline.
    const Case cases[] = {
        {"straight", "manual", 6, 0, 6, 0.0125, 0},
        {"curved", "manual", 5, 90, 5, 0.0125, M_PI / 2},
        // Shutter priority: the f-number follows from the shutter 64 and ev 10, f/4.
        {"straight", "shutter", 8, 30, 8, 0.00625, M_PI / 6},
        {"straight", "manual", 1000000000, 0, kMaxApertureBlades, 0.0125, 0},
        {"straight", "manual", 0, 0, 0, 0, 0},
    };
    // Set once for all rows. The fStop of 2 decides the radius in the manual rows, while the
    // shutter and ev decide it in the shutter row.
    lens.input("steps").input(0).input("focalLen") = 50.0;
    lens.input("steps").input(0).input("fStop") = 2.0;
    camera.input("shutter") = 64.0;
    camera.input("ev") = 10.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.shape << " " << c.mode << " " << c.blades);
        const vessa_sdk::Input aperture = lens.input("aperture");
        aperture.input("shape") = c.shape;
        aperture.input("blades") = c.blades;
        aperture.input("rotation") = c.rotation;
        camera.input("exposureMode") = c.mode;
        bind();
        const Vector<float2>& outline = state.apertureOutline();
        ASSERT_EQ(outline.size(), c.wantCount);
        // The row with 0 blades skips this loop, so its wantCount of 0 is never divided by.
        for (uint64 i = 0; i < outline.size(); ++i) {
            const double t = c.wantFirstAngle + 2 * M_PI * double(i) / double(c.wantCount);
            // The outline is computed in float and the expectation in double. An angle error of
            // 5e-7 radians moves a vertex at 0.0125 m by about 6e-9 m, which fits the tolerance.
            ASSERT_NEAR(outline[i].x, c.wantRadius * std::cos(t), 2e-8) << i;
            ASSERT_NEAR(outline[i].y, c.wantRadius * std::sin(t), 2e-8) << i;
        }
    }
    // A round aperture leaves the outline as it was.
    lens.input("aperture").input("shape") = "straight";
    // The last row left the outline empty, so six vertices have to be built first for the check to
    // mean anything. Its rotation of 0 and manual mode still hold, which puts the first vertex at
    // x = 0.0125.
    lens.input("aperture").input("blades") = uint64(6);
    bind();
    lens.input("aperture").input("shape") = "circular";
    bind();
    EXPECT_EQ(state.apertureOutline().size(), 6u);
    EXPECT_FLOAT_EQ(state.apertureOutline()[0].x, 0.0125f);
}

}  // namespace
}  // namespace qm::vessa
