#include "core/solvers/korvel/light_selection.h"

#include <gtest/gtest.h>

#include <memory>

#include "core/engine/render_world_flags.h"
#include "core/solvers/korvel/path_slot.h"
#include "core/testing/light_selection_test_support.h"
#include "corelib/soft_assertions.h"

namespace qm::vessa::korvel::cpu {
namespace {

using testing::LightRig;

constexpr uint32 kFront = 8, kBack = 16, kBoth = 24;
constexpr uint64 kAll = ~uint64(0);

struct ProbabilityCase {
    const char* name;
    uint32 lights;
    uint32 reaching;  // the first this many lights reach the point, the rest do not
    uint32 queried;
    uint32 flags;
    uint64 mask;
    bool smooth;
    float expected;
};

TEST(LightSelectionProbability, FollowsTheCandidateCountAndTheStrata) {
    const ProbabilityCase cases[] = {
        {"one light", 1, 1, 0, kFront, kAll, false, 1.0f},
        {"no side of the vertex", 4, 4, 0, 0, kAll, false, 0.0f},
        {"nine candidates make two strata", 9, 9, 3, kFront, kAll, false, 2.0f / 9},
        {"a smooth path draws one", 9, 9, 3, kBack, kAll, true, 1.0f / 9},
        {"the queried light needs no test", 9, 4, 7, kFront, kAll, false, 1.0f / 5},
        {"a light outside the mask is never drawn", 9, 9, 2, kFront, ~uint64(4), false, 0.0f},
        {"the mask shrinks the candidates", 9, 9, 0, kFront, 0x3, false, 0.5f},
        {"sixty-four lights stratify eightfold", 64, 64, 63, kBoth, kAll, false, 0.125f},
        {"sixty-four lights, twelve reaching", 64, 12, 0, kFront, kAll, false, 2.0f / 12},
        {"sixty-five lights are drawn uniformly", 65, 0, 64, kFront, kAll, false, 1.0f / 65},
        {"a query index outside the table meets nothing", 9, 9, 40, kFront, kAll, false, 0.0f},
    };
    for (const ProbabilityCase& c : cases) {
        LightRig rig(c.lights);
        for (uint32 i = c.reaching; i < c.lights; ++i) {
            rig.surfaces[i].inFront = false;
            rig.surfaces[i].overFront = rig.surfaces[i].overBack = false;
        }
        LightQuery query;
        query.flags = c.flags;
        query.lightIndex = c.queried;
        EXPECT_FLOAT_EQ(lightSelectionProbability(rig.table(), query, c.mask, c.smooth), c.expected)
            << c.name;
    }
}

TEST(LightSelectionProbability, NoLightsGiveZeroWithoutDividing) {
    LightRig rig(0);
    LightQuery query;
    query.flags = kBoth;
    EXPECT_EQ(lightSelectionProbability(rig.table(), query, kAll, false), 0.0f);
    EXPECT_EQ(lightSelectionProbability(LightTable{}, query, kAll, true), 0.0f);
}

TEST(LightSelectionProbability, TheSidesChooseTheReachabilityTest) {
    // Light 1 is behind the point but its hemisphere overlaps only the back side.
    LightRig rig(2);
    rig.surfaces[1].inFront = false;
    rig.surfaces[1].overFront = false;
    rig.surfaces[1].overBack = true;
    LightQuery query;
    query.lightIndex = 0;
    query.flags = kBoth;  // both sides: only the exact in-front test
    EXPECT_FLOAT_EQ(lightSelectionProbability(rig.table(), query, kAll, true), 1.0f);
    query.flags = kFront;
    EXPECT_FLOAT_EQ(lightSelectionProbability(rig.table(), query, kAll, true), 1.0f);
    EXPECT_TRUE(rig.surfaces[1].askedUpper);
    query.flags = kBack;
    EXPECT_FLOAT_EQ(lightSelectionProbability(rig.table(), query, kAll, true), 0.5f);
    EXPECT_FALSE(rig.surfaces[1].askedUpper);
}

TEST(LightSelectionProbability, LightsTheConeOrTheRecordCannotReachAreNoCandidates) {
    LightRig rig(3);
    rig.emitters[1].spreads = false;
    rig.records[2].instance = nullptr;  // a damaged record is skipped, not read through
    LightQuery query;
    query.flags = kFront;
    EXPECT_FLOAT_EQ(lightSelectionProbability(rig.table(), query, kAll, true), 1.0f);
}

TEST(CausticClamp, FadesTheMiddleSmoothnessTowardTheClamp) {
    struct Case {
        float x;
        math::Vec3f xyz;
        float clamp;
        math::Vec3f expected;
    } const cases[] = {
        {0.3f, {4, 8, 2}, 1, {4, 8, 2}},                    // rough: kept whole
        {0.39999998f, {4, 8, 2}, 1, {4, 8, 2}},             // the band's lower edge
        {0.97f, {4, 8, 2}, 1, {4, 8, 2}},                   // mirror-like: kept whole
        {0.8f, {2, 4, 2}, 1, {0.5f, 1, 0.5f}},              // all of it clamped
        {0.8f, {0.1f, 0.5f, 0.1f}, 1, {0.1f, 0.5f, 0.1f}},  // below the clamp
        {0.95f, {4, 8, 0}, 1, {1.5f, 3, 0}},                // a quarter kept, the rest clamped
        {0.5f, {1, 10, 1}, 2, {0.8969697f, 8.969697f, 0.8969697f}},  // 0.69697 kept
    };
    for (const Case& c : cases) {
        const math::Vec3f got = korvelClampCaustic(c.x, c.xyz, c.clamp);
        EXPECT_NEAR(got.x, c.expected.x, 1e-5f) << c.x;
        EXPECT_NEAR(got.y, c.expected.y, 1e-5f) << c.x;
        EXPECT_NEAR(got.z, c.expected.z, 1e-5f) << c.x;
    }
}

TEST(EmitterRayTypeFactor, HiddenLightsFadeOutOfSharpViews) {
    constexpr uint16 kReflection = kLightHiddenFromReflection;
    constexpr uint16 kTransmission = kLightHiddenFromCameraAndTransmission;
    struct Case {
        uint16 hidden;
        uint16 rayType;
        float smoothness;
        float expected;
    } const cases[] = {
        {0, 2, 1.0f, 1},                   // hides from nothing
        {kReflection, 1, 1.0f, 1},         // diffuse or glossy rays always see it
        {kReflection, 2, 0.73f, 1},        // rough lobes see it
        {kReflection, 2, 0.9f, 0.35849f},  // fading
        {kReflection, 2, 0.995f, 0},       // a mirror does not
        {kReflection, 3, 0.9f, 1},         // transmission is not hidden
        {kTransmission, 3, 0.8f, 0.7358491f},
        {kTransmission, 2, 0.99f, 1},
        {kReflection | kTransmission, 3, 0.999f, 0},
    };
    auto record = std::make_unique<PathRecord>();
    testing::SpreadEmitter emitter;
    for (const Case& c : cases) {
        emitter.lightFlags = c.hidden;
        record->flags = c.rayType;
        EXPECT_NEAR(korvelEmitterRayTypeFactor(*record, emitter, c.smoothness), c.expected, 1e-5f)
            << c.hidden << " " << c.rayType << " " << c.smoothness;
    }
}

TEST(EmitterRayTypeFactor, ACameraRayThroughALobeIsRecordedAsAFault) {
    resetAssertions();
    auto record = std::make_unique<PathRecord>();
    testing::SpreadEmitter emitter;
    emitter.lightFlags = kLightHiddenFromCameraAndTransmission;
    EXPECT_NEAR(korvelEmitterRayTypeFactor(*record, emitter, 0.99f), 0.0188679f, 1e-5f);
    for (int i = 0; i < 2; ++i) korvelEmitterRayTypeFactor(*record, emitter, 0.99f);
    EXPECT_TRUE(reportAssertions());
    resetAssertions();
}

}  // namespace
}  // namespace qm::vessa::korvel::cpu
