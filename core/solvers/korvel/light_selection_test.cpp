/*
 * Checks light selection on rigs of fake lights whose reach, direction and pdf each test sets by
 * hand. The probability tests compare reported values with hand-worked fractions; the selection
 * tests then draw samples and check their count, lights, pdfs and flags. One test ties the two
 * together by drawing many vertices and passing observed and expected counts to an external
 * script. The caustic clamp and the ray type factor are checked from tables of values at and
 * between their limits.
 */
#include "core/solvers/korvel/light_selection.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/engine/render_world_flags.h"
#include "core/solvers/korvel/path_slot.h"
#include "core/testing/light_selection_test_support.h"
#include "core/testing/oracle_test_support.h"
#include "corelib/pcg_rng.h"
#include "corelib/soft_assertions.h"
#include "corelib/testing/file_test_support.h"

namespace qm::vessa::korvel::cpu {
namespace {

using testing::LightRig;

// These are bits of LightQuery::flags. selectLights takes LightSides instead, which are the same
// sides shifted down by 3, so the two sets must not be mixed.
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

// In the untested-query case, 4 lights reach and the queried light 7 is added, which makes 5
// candidates, one stratum and 1 / 5. Twelve reaching lights give (12 + 7) / 8 = 2 strata and so 2
// / 12. With 65 lights none reaches, yet the answer is 1 / 65, because no reach test runs above
// 64.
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
        // All three answers are cleared, since the case's flags decide which of them lightReaches
        // asks for.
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

// The exact comparison with 0 also fails on NaN, which a division of zero by zero would give.
TEST(LightSelectionProbability, NoLightsGiveZeroWithoutDividing) {
    LightRig rig(0);
    LightQuery query;
    query.flags = kBoth;
    EXPECT_EQ(lightSelectionProbability(rig.table(), query, kAll, false), 0.0f);
    EXPECT_EQ(lightSelectionProbability(LightTable{}, query, kAll, true), 0.0f);
}

// The queried light 0 always counts, so a smooth query returns 1 when light 1 is left out and 1 /
// 2 when it is a candidate. Only the back query may let it in.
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
    // Shows which side lightReaches passed to the surface. It has to be read before the next
    // query, which sets it again.
    EXPECT_TRUE(rig.surfaces[1].askedUpper);
    query.flags = kBack;
    EXPECT_FLOAT_EQ(lightSelectionProbability(rig.table(), query, kAll, true), 0.5f);
    EXPECT_FALSE(rig.surfaces[1].askedUpper);
}

// Light 1 passes the geometric test but its emitter refuses the footprint, and light 2 has no
// instance. Counting either of them would turn the result into 1 / 2.
TEST(LightSelectionProbability, LightsTheConeOrTheRecordCannotReachAreNoCandidates) {
    LightRig rig(3);
    rig.emitters[1].spreads = false;
    rig.records[2].instance = nullptr;  // a damaged record is skipped, not read through
    LightQuery query;
    query.flags = kFront;
    EXPECT_FLOAT_EQ(lightSelectionProbability(rig.table(), query, kAll, true), 1.0f);
}

// At 0.8 nothing is kept, so luminance 4 is scaled by 1 / 4. At 0.95 a quarter, (1, 2, 0), is
// kept, and the rest, (3, 6, 0), shrinks to (0.5, 1, 0), which adds up to (1.5, 3, 0). At 0.5 the
// rest has luminance 3.0303 and is scaled to 2, so y ends at 6.9697 + 2.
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

// Ray type 2 is checked against the reflection bit and type 3 against the other one, so a light
// hidden from one kind of ray stays fully visible to the other. Between the limits the factor is
// linear: 0.8 gives 1 - 0.07 * 3.773585 = 0.7358.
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
        // The ray type sits in the bits that kRayTypeMask selects, so the plain number can be
        // stored as the flags.
        record->flags = c.rayType;
        EXPECT_NEAR(korvelEmitterRayTypeFactor(*record, emitter, c.smoothness), c.expected, 1e-5f)
            << c.hidden << " " << c.rayType << " " << c.smoothness;
    }
}

TEST(EmitterRayTypeFactor, ACameraRayThroughALobeIsRecordedAsAFault) {
    // Recorded assertions outlive a test. Clearing them first makes the report below depend on
    // this test alone, and clearing them at the end keeps the deliberate fault out of later tests.
    resetAssertions();
    auto record = std::make_unique<PathRecord>();
    testing::SpreadEmitter emitter;
    emitter.lightFlags = kLightHiddenFromCameraAndTransmission;
    EXPECT_NEAR(korvelEmitterRayTypeFactor(*record, emitter, 0.99f), 0.0188679f, 1e-5f);
    for (int i = 0; i < 2; ++i) korvelEmitterRayTypeFactor(*record, emitter, 0.99f);
    EXPECT_TRUE(reportAssertions());
    resetAssertions();
}

// A shading point at the origin facing +z, its offset points just off either side.
SurfaceHit upFacingPoint() {
    SurfaceHit point;
    point.point = {0, 0, 0};
    point.above = {0, 0, 1e-4f};
    point.below = {0, 0, -1e-4f};
    point.geometricNormal = point.shadingNormal = {0, 0, 1};
    return point;
}

// The light table's index of the sample's light.
uint32 lightOf(const LightSample& sample) {
    return sample.light->index;
}

// Lights before `first` are left as they are; a `first` equal to the light count changes nothing.
void makeUnreachable(LightRig& rig, uint32 first) {
    for (uint32 i = first; i < rig.surfaces.size(); ++i) {
        rig.surfaces[i].inFront = false;
        rig.surfaces[i].overFront = rig.surfaces[i].overBack = false;
    }
}

// Links the two halves of light selection: the pdf of each drawn sample must match the reported
// probability, and the number of draws per light must fit it over many vertices. The cases cover a
// single stratum, shared strata, a smooth path, a partly reachable table and the uniform draw
// above 64 lights.
TEST(SelectLights, DrawsEachLightAsOftenAsItsReportedProbability) {
    struct Case {
        uint32 lights, reaching;
        bool smooth;
    } const cases[] = {{1, 1, false},   {9, 9, false},   {9, 9, true},
                       {64, 50, false}, {64, 64, false}, {65, 65, false}};
    constexpr uint32 kVertices = 100000;
    // The folder has to live until the script has run, as the script reads the file in it.
    const qm::testing::TempFolder folder;
    qm::testing::BinaryWriter out(folder / "frequencies.bin");
    out.put(uint32(std::size(cases)));
    const SurfaceHit point = upFacingPoint();
    for (const Case& c : cases) {
        LightRig rig(c.lights);
        makeUnreachable(rig, c.reaching);
        const LightTable table = rig.table();
        std::vector<double> observed(c.lights, 0.0), expected(c.lights, 0.0);
        LightQuery query;
        query.flags = kFront;
        query.point = point.point;
        query.normal = point.geometricNormal;
        std::vector<float> probability(c.lights);
        for (uint32 i = 0; i < c.lights; ++i) {
            query.lightIndex = i;
            // A light that does not reach the point is never met by a path from it, and the
            // query counts the met light without its tests: only reaching lights are compared.
            probability[i] =
                i < c.reaching ? lightSelectionProbability(table, query, kAll, c.smooth) : 0;
            // This is a count of draws, not of vertices: 9 lights in 2 strata expect 100000 * 2 /
            // 9 = 22222 each, 200000 in total.
            expected[i] = double(kVertices) * probability[i];
        }
        // The seed comes from the case alone, so a failure can be repeated with the same draws.
        PcgRng rng(c.lights * 2 + c.smooth);
        LightSample samples[kLightSamples];
        uint32 mismatched = 0;
        for (uint32 n = 0; n < kVertices; ++n) {
            // Braces evaluate their values from left to right, so u1 gets the first random number
            // and u2 the second.
            const SelectionRandoms randoms{rng.uniformFloat(), rng.uniformFloat(), {0.5f, 0.5f}};
            const uint32 drawn =
                selectLights(table, samples, randoms, point, 0, kFrontSide, kAll, c.smooth);
            for (uint32 k = 0; k < drawn; ++k) {
                const uint32 light = lightOf(samples[k]);
                // A drawn light that should be out of reach is caught as well: its probability is
                // 0, so the tolerance is 0 and its positive pdf counts as a mismatch.
                observed[light] += 1;
                // The pdf is the light's own (1) times the probability of having drawn it.
                if (std::fabs(samples[k].pdf - probability[light]) > 1e-6f * probability[light])
                    ++mismatched;
            }
        }
        EXPECT_EQ(mismatched, 0u) << c.lights << " lights";
        // The script reads the fields in this order after the leading case count: light count,
        // observed draws, expected draws. A change here needs the same change there.
        out.put(c.lights).put(observed.data(), c.lights).put(expected.data(), c.lights);
    }
    // The file must be closed successfully before the script opens it, so a failure ends the test
    // here.
    ASSERT_TRUE(out.close());
    EXPECT_EQ(qm::testing::runOracle(VESSA_KORVEL_TESTDATA, "light_selection_oracle.py",
                                     "frequencies " + (folder / "frequencies.bin")),
              0);
}

// Eight and nine candidates sit on either side of the step from one stratum to two. In the
// 65-light case none reaches the point, yet one sample is drawn, because the uniform draw asks no
// light. The missing inside record stops a vertex that scatters only to the back, but not a medium
// point.
TEST(SelectLights, SampleCountFollowsTheCandidatesAndTheVertex) {
    struct Case {
        const char* name;
        uint32 lights, reaching;
        uint32 sides, shadingFlags;
        bool smooth;
        uint32 expected;
    } const cases[] = {
        {"no lights", 0, 0, kFrontSide, 0, false, 0},
        {"one light", 1, 1, kFrontSide, 0, false, 1},
        {"eight candidates, one stratum", 8, 8, kFrontSide, 0, false, 1},
        {"nine candidates, two strata", 9, 9, kFrontSide, 0, false, 2},
        {"a smooth path gets one sample", 40, 40, kFrontSide, 0, true, 1},
        {"sixty-four candidates, eight strata", 64, 64, kBackSide, 0, false, 8},
        {"sixty-five lights, one untested", 65, 0, kFrontSide, 0, false, 1},
        {"no candidate", 9, 0, kFrontSide, 0, false, 0},
        {"no scattering side", 9, 9, 0, 0, false, 0},
        {"the back without an inside record", 9, 9, kBackSide, ShadingState::kNoInsideRecord, false,
         0},
        {"a medium point needs no inside record", 9, 9, kFrontSide | kBackSide | kMediumPoint,
         ShadingState::kNoInsideRecord, false, 2},
    };
    const SurfaceHit point = upFacingPoint();
    for (const Case& c : cases) {
        LightRig rig(c.lights);
        makeUnreachable(rig, c.reaching);
        // The flag and the direction must agree, or the side test would drop the samples and the
        // count would be 0. Cases without the front side clear the flag and point the direction
        // down, for a cosine of -1.
        for (testing::ReachSurface& surface : rig.surfaces)
            surface.sampleFlags = (c.sides & kFrontSide) ? LightSample::kLeavesFront : 0;
        if (!(c.sides & kFrontSide))
            for (testing::ReachSurface& surface : rig.surfaces) surface.direction = {0, 0, -1};
        LightSample samples[kLightSamples];
        const SelectionRandoms randoms{0.3f, 0.7f, {0.5f, 0.5f}};
        EXPECT_EQ(selectLights(rig.table(), samples, randoms, point, c.shadingFlags, c.sides, kAll,
                               c.smooth),
                  c.expected)
            << c.name;
    }
}

// Sixteen candidates make two strata of width 8. For u2 = 0.1, 0.5 and 0.9 the first picks lights
// 0, 4 and 7, which fail, and the second picks 8, 12 and 15, which pass.
TEST(SelectLights, AFailedSideTestDropsOnlyItsOwnStratum) {
    // Sixteen lights in two strata; those of the first are sampled grazing below the tangent
    // plane (a tilted light seen edge-on). Dropping the whole selection there would darken
    // the vertex by the second stratum's light too.
    LightRig rig(16);
    // The cosine of -1e-3 is small but well beyond the 1e-6 limit, so the front side test fails
    // clearly and not by rounding.
    for (uint32 i = 0; i < 8; ++i) rig.surfaces[i].direction = {1, 0, -1e-3f};
    const SurfaceHit point = upFacingPoint();
    LightSample samples[kLightSamples];
    for (const float u2 : {0.1f, 0.5f, 0.9f}) {
        const SelectionRandoms randoms{0.5f, u2, {0.5f, 0.5f}};
        ASSERT_EQ(selectLights(rig.table(), samples, randoms, point, 0, kFrontSide, kAll, false),
                  1u)
            << u2;
        // The surviving second stratum lands in entry 0, as accepted samples are packed from the
        // front.
        EXPECT_GE(lightOf(samples[0]), 8u);
        EXPECT_FLOAT_EQ(samples[0].pdf, 1.0f / 8);
    }
    // A sample without sides never fails the test.
    for (uint32 i = 0; i < 8; ++i) rig.surfaces[i].sampleFlags = LightSample::kNoSides;
    EXPECT_EQ(selectLights(rig.table(), samples, {0.5f, 0.5f, {0.5f, 0.5f}}, point, 0, kFrontSide,
                           kAll, false),
              2u);
}

// Two ways of failing are covered: the surface returns false, or it returns true with a pdf that
// sampleLight refuses.
TEST(SelectLights, UnusableSamplesAreSkipped) {
    // The first stratum's light refuses, the second answers a NaN pdf: nothing is drawn, and
    // nothing that was refused reaches the caller.
    LightRig rig(16);
    const SelectionRandoms randoms{0.5f, 0.5f, {0.5f, 0.5f}};
    const uint32 first = 4, second = 12;  // floor((s + 0.5) x 8)
    rig.surfaces[first].samples = false;
    rig.surfaces[second].pdf = std::nanf("");
    LightSample samples[kLightSamples];
    EXPECT_EQ(
        selectLights(rig.table(), samples, randoms, upFacingPoint(), 0, kFrontSide, kAll, false),
        0u);
    // With the second light repaired, its own pdf of 2 is divided by the stratum width of 8, which
    // gives 0.25.
    rig.surfaces[second].pdf = 2;
    ASSERT_EQ(
        selectLights(rig.table(), samples, randoms, upFacingPoint(), 0, kFrontSide, kAll, false),
        1u);
    EXPECT_EQ(lightOf(samples[0]), second);
    EXPECT_FLOAT_EQ(samples[0].pdf, 2.0f / 8);
}

// The flags checked here are set by init before the surface samples the light, so the surface must
// add its own flags without clearing them.
TEST(SelectLights, SamplesStartWithTheirVertexSidesAndTheEmitter) {
    LightRig rig(1);
    rig.emitters[0].lightFlags = kLightTextured;
    rig.surfaces[0].sampleFlags = LightSample::kNoSides;
    LightSample samples[kLightSamples];
    ASSERT_EQ(selectLights(rig.table(), samples, {0.5f, 0.5f, {0.5f, 0.5f}}, upFacingPoint(), 0,
                           kFrontSide | kBackSide, kAll, false),
              1u);
    EXPECT_EQ(samples[0].emitter, &rig.emitters[0]);
    // Masked, because the sample also carries the kNoSides flag from its surface.
    EXPECT_EQ(
        samples[0].flags & (LightSample::kFrontAllowed | LightSample::kBackAllowed |
                            LightSample::kTexturedEmitter),
        LightSample::kFrontAllowed | LightSample::kBackAllowed | LightSample::kTexturedEmitter);
}

}  // namespace
}  // namespace qm::vessa::korvel::cpu
