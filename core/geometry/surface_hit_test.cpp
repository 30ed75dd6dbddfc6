/*
 * Checks how light connections choose a side, an origin and a distance, mostly through tables of
 * cases run against one shading point. Its ray origins lie 0.001 off either side, so the expected
 * distances and targets reveal which origin was used. Flags are compared whole, which covers both
 * the bits a call must set and those it must leave alone. The last tests check the ray queries
 * built from a finished connection and from a point target.
 */
#include "core/geometry/surface_hit.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

namespace qm::vessa {
namespace {

// The sample's flag, with value 1. The side mode of the same name in SurfaceHit is 2, which the
// tables write as a number.
constexpr uint32 kNoSides = LightSample::kNoSides;
constexpr uint32 kArea = LightSample::kAreaDensity;
constexpr uint32 kFront = LightSample::kFrontAllowed;
constexpr uint32 kBack = LightSample::kBackAllowed;
constexpr uint32 kLeavesFront = LightSample::kLeavesFront;
constexpr uint32 kUnbounded = LightSample::kUnbounded;

// A shading point at the origin facing +z, its ray origins a millimetre off either side; in
// shading mode its shading normal faces +x.
SurfaceHit hitWithSides(uint32 sideMode) {
    SurfaceHit hit;
    // The offsets differ by far more than the 1e-5 tolerance used below, so a result measured from
    // the wrong origin fails.
    hit.above = float3(0, 0, 1e-3f);
    hit.below = float3(0, 0, -1e-3f);
    hit.geometricNormal = float3(0, 0, 1);
    // At right angles to the geometric normal, so that one light can be in front in one mode and
    // grazing in the other.
    hit.shadingNormal = float3(1, 0, 0);
    hit.sideMode = sideMode;
    return hit;
}

// Compares by component; `what` names the failing table row.
void expectNear(const float3& got, const float3& expected, const char* what) {
    EXPECT_NEAR(got.x, expected.x, 1e-5) << what;
    EXPECT_NEAR(got.y, expected.y, 1e-5) << what;
    EXPECT_NEAR(got.z, expected.z, 1e-5) << what;
}

TEST(LightConnection, ConnectPointTable) {
    // Unit length, with a cosine of 0.5 toward a shading point straight below: over the squared
    // distance 4 that gives the 0.125 of the tilted case.
    const float3 tilted = float3::normalized(float3(0, 0.8660254f, -0.5f));
    struct Case {
        const char* name;
        uint32 sideMode, flagsIn;
        float3 light, lightNormal;
        bool ok;
        uint32 flagsOut;
        float distance, geometricTerm;
    };
    // Light heights are picked to give a distance of 2 from the origin in use: 2.001 from the
    // front one at 0.001, -2.001 from the back one at -0.001, and -1.999 from the front one when
    // both sides are allowed. The light at (2, 0, 0.001) is level with the front origin: its dot
    // product is 0 with the geometric normal, which counts as behind, and 2 with the shading
    // normal. The light at the ray origin passes the side test as behind and then fails for its
    // zero length.
    const Case cases[] = {
        {"2 units up, facing down: G = 1/4",
         0,
         kFront,
         {0, 0, 2.001f},
         {0, 0, -1},
         true,
         kFront | kLeavesFront,
         2,
         0.25f},
        {"tilted light: G = cos/4",
         0,
         kFront,
         {0, 0, 2.001f},
         tilted,
         true,
         kFront | kLeavesFront,
         2,
         0.125f},
        {"area density flag left as set",
         0,
         kArea | kFront,
         {0, 0, 2.001f},
         {0, 0, -1},
         true,
         kArea | kFront | kLeavesFront,
         2,
         0.25f},
        {"behind, back allowed: from the back origin",
         0,
         kBack | kLeavesFront,
         {0, 0, -2.001f},
         {0, 0, 1},
         true,
         kBack,
         2,
         0.25f},
        {"in front, back allowed only", 0, kBack, {0, 0, 2.001f}, {0, 0, -1}, false, kBack, 0, 0},
        {"behind, front allowed only", 0, kFront, {0, 0, -2.001f}, {0, 0, 1}, false, kFront, 0, 0},
        {"behind, both allowed: measured from the front origin",
         0,
         kFront | kBack,
         {0, 0, -1.999f},
         {0, 0, 1},
         true,
         kFront | kBack,
         2,
         0.25f},
        {"no sides: from the point itself", 2, 0, {0, 0, -2}, {0, 0, 1}, true, kNoSides, 2, 0.25f},
        {"shading mode: the shading normal decides",
         1,
         kFront,
         {2, 0, 1e-3f},
         {-1, 0, 0},
         true,
         kFront | kLeavesFront,
         2,
         0.25f},
        {"geometric mode: the same light grazes",
         0,
         kFront,
         {2, 0, 1e-3f},
         {-1, 0, 0},
         false,
         kFront,
         0,
         0},
        {"light at the ray origin",
         0,
         kFront | kBack,
         {0, 0, 1e-3f},
         {0, 0, -1},
         false,
         kFront | kBack,
         0,
         0},
    };
    for (const Case& c : cases) {
        LightSample sample;
        sample.flags = c.flagsIn;
        const bool ok = sample.connectPoint(hitWithSides(c.sideMode), c.light, c.lightNormal,
                                            float2(0.25f, 0.75f), 3.0f, 7);
        EXPECT_EQ(ok, c.ok) << c.name;
        // Compared for failing cases too: a rejected side must leave the flags as they came in.
        EXPECT_EQ(sample.flags, c.flagsOut) << c.name;
        // A failed connection gives no further values to compare.
        if (!c.ok) continue;
        EXPECT_NEAR(sample.distance, c.distance, 1e-5) << c.name;
        EXPECT_NEAR(sample.geometricTerm, c.geometricTerm, 1e-5) << c.name;
        expectNear(sample.target, c.light, c.name);
        // Primitive, density and uv must come through unchanged from the call above.
        EXPECT_EQ(sample.primitive, 7u) << c.name;
        EXPECT_EQ(sample.pdf, 3.0f) << c.name;
        EXPECT_EQ(sample.uv.y, 0.75f) << c.name;
    }
}

// The light normal runs along the direction, so the cosine is -1 and the call fails in its last
// step, after the direction and distance are written.
TEST(LightConnection, ConnectPointFacingAwayFailsAfterStoringDirectionAndDistance) {
    LightSample sample;
    sample.flags = kFront;
    EXPECT_FALSE(sample.connectPoint(hitWithSides(0), float3(0, 0, 2.001f), float3(0, 0, 1),
                                     float2(), 1, 0));
    expectNear(sample.direction, float3(0, 0, 1), "direction");
    EXPECT_NEAR(sample.distance, 2, 1e-5);
    // Still the initial 0, because the failure comes before the term is stored.
    EXPECT_EQ(sample.geometricTerm, 0);
}

// Each call passes a distance of 3. The light normal (0, 1, 0) is at right angles to the up and
// down directions, yet those cases can succeed, because connectDirection does not look at the way
// the light faces.
TEST(LightConnection, ConnectDirectionTable) {
    struct Case {
        const char* name;
        uint32 sideMode, flagsIn;
        float3 direction;
        bool ok;
        uint32 flagsOut;
        float3 target, directionOut;
        float distance;
    };
    const float3 up(0, 0, 1), down(0, 0, -1);
    // Targets are the origin plus 3 along the direction: 0.001 + 3 = 3.001 in front, -0.001 - 3 =
    // -3.001 behind. With both sides allowed the light is placed from the front origin, at 0.001 -
    // 3 = -2.999, and then measured from the back one as 2.998. The grazing cases have a cosine of
    // about 1e-7, under the limit of 1e-6. The back case comes in with kLeavesFront set to show
    // that it is cleared.
    const Case cases[] = {
        {"front, area flag cleared",
         0,
         kArea | kFront,
         up,
         true,
         kFront | kLeavesFront,
         {0, 0, 3.001f},
         up,
         3},
        {"grazing", 0, kFront, float3::normalized(float3(1, 0, 1e-7f)), false, kFront, {}, {}, 0},
        {"front not allowed", 0, kBack, up, false, kBack, {}, {}, 0},
        {"back", 0, kBack | kLeavesFront, down, true, kBack, {0, 0, -3.001f}, down, 3},
        {"back not allowed", 0, kFront, down, false, kFront, {}, {}, 0},
        {"back grazing",
         0,
         kBack,
         float3::normalized(float3(1, 0, -1e-7f)),
         false,
         kBack,
         {},
         {},
         0},
        {"both sides: re-aimed from the back origin",
         0,
         kFront | kBack,
         down,
         true,
         kFront | kBack,
         {0, 0, -2.999f},
         down,
         2.998f},
        {"no sides", 2, 0, down, true, kNoSides, {0, 0, -3}, down, 3},
    };
    for (const Case& c : cases) {
        LightSample sample;
        sample.flags = c.flagsIn;
        // A copy, because the call takes the direction by reference and may rewrite it, while the
        // table is const.
        float3 direction = c.direction;
        const bool ok = sample.connectDirection(hitWithSides(c.sideMode), direction,
                                                float3(0, 1, 0), float2(), 3, 5, 2);
        EXPECT_EQ(ok, c.ok) << c.name;
        EXPECT_EQ(sample.flags, c.flagsOut) << c.name;
        if (!c.ok) continue;
        expectNear(sample.target, c.target, c.name);
        // Checks the caller's variable, which must hold the re-aimed direction after the call.
        expectNear(direction, c.directionOut, c.name);
        EXPECT_NEAR(sample.distance, c.distance, 1e-5) << c.name;
    }
}

// The area density flag is expected in each row, failing ones included, because facing sets it
// before its distance and light tests.
TEST(LightConnection, FacingTable) {
    const float3 up(0, 0, 1), down(0, 0, -1);
    struct Case {
        const char* name;
        uint32 sideMode, flagsIn;
        float3 direction, lightNormal;
        float distance;
        bool ok;
        uint32 flagsOut;
        float3 target;
    };
    const Case cases[] = {
        {"front", 0, 0, up, down, 4, true, kArea | kLeavesFront, {0, 0, 4.001f}},
        {"behind without back: no side, from the origin",
         0,
         kLeavesFront,
         down,
         up,
         4,
         true,
         kArea,
         {0, 0, -4}},
        {"both allowed, in front",
         0,
         kFront | kBack,
         up,
         down,
         4,
         true,
         kFront | kBack | kArea | kLeavesFront,
         {0, 0, 4.001f}},
        {"back only, in front: no side", 0, kBack, up, down, 4, true, kBack | kArea, {0, 0, 4}},
        {"back", 0, kBack, down, up, 4, true, kBack | kArea, {0, 0, -4.001f}},
        {"no sides", 2, 0, up, down, 4, true, kArea | kNoSides, {0, 0, 4.001f}},
        {"too short", 0, 0, up, down, 1e-30f, false, kArea | kLeavesFront, {0, 0, 1e-3f}},
        {"light faces away", 0, 0, up, up, 4, false, kArea | kLeavesFront, {0, 0, 4.001f}},
    };
    for (const Case& c : cases) {
        LightSample sample;
        sample.flags = c.flagsIn;
        const bool ok = SurfaceHit::facing(sample, hitWithSides(c.sideMode), c.direction,
                                           c.lightNormal, float2(), c.distance, 0.5f, 1);
        EXPECT_EQ(ok, c.ok) << c.name;
        EXPECT_EQ(sample.flags, c.flagsOut) << c.name;
        // Checked for failing cases as well, since facing stores the target before it can fail. At
        // a distance of 1e-30 the target is simply the front origin.
        expectNear(sample.target, c.target, c.name);
        if (c.ok) {
            // In the passing cases the light faces the direction squarely, so the cosine is 1 and
            // a distance of 4 gives 1 / 16 = 0.0625.
            EXPECT_NEAR(sample.geometricTerm, 1 / (c.distance * c.distance), 1e-6) << c.name;
        }
    }
}

// The hit has sides in each case, so the origin must follow from the sample's flags alone. With
// neither kNoSides nor kLeavesFront set, the ray leaves from the back.
TEST(LightConnection, RaysTable) {
    struct Case {
        const char* name;
        uint32 flags;
        float3 origin;
        float far;
    };
    const Case cases[] = {
        {"no sides: the point, unbounded", kNoSides, {0, 0, 0}, 1e24f},
        {"front", kLeavesFront, {0, 0, 1e-3f}, 6},
        {"back", 0, {0, 0, -1e-3f}, 6},
        {"unbounded", kLeavesFront | kUnbounded, {0, 0, 1e-3f}, 1e24f},
    };
    for (const Case& c : cases) {
        LightSample sample;
        sample.flags = c.flags;
        // Need not agree with the chosen side: toRay copies the direction without testing it
        // against the surface.
        sample.direction = float3(0, 1, 0);
        sample.distance = 6;
        RTCRayHit query;
        sample.toRay(query, hitWithSides(0));
        expectNear(float3(query.ray.org_x, query.ray.org_y, query.ray.org_z), c.origin, c.name);
        // Exact, as the far distance is either the stored 6 or the constant for unbounded rays.
        EXPECT_EQ(query.ray.tfar, c.far) << c.name;
        // The smallest normal float, just above 0: the offset of the origin, not the near
        // distance, is what keeps the ray off its own surface.
        EXPECT_EQ(query.ray.tnear, FLT_MIN) << c.name;
        EXPECT_EQ(query.ray.dir_y, 1.0f) << c.name;
        EXPECT_EQ(query.ray.time, 1.0f) << c.name;
        EXPECT_EQ(query.ray.mask, 1u) << c.name;
        EXPECT_EQ(query.ray.flags, 0u) << c.name;
        // Embree leaves this id in place on a miss, so it has to be set before the query is
        // traced.
        EXPECT_EQ(query.hit.geomID, RTC_INVALID_GEOMETRY_ID) << c.name;
    }
}

TEST(LightConnection, RayFromPointTarget) {
    PointTarget target;
    target.position = float3(0, 0, 5);
    RTCRayHit query;
    // The normal points down, so pulling back by 0.25 raises the origin from 1 to 1.25. The target
    // at 5 is then 3.75 away, more than 8 * 0.25 = 2, and the far distance is kept.
    target.rayFrom(query, float3(0, 0, 1), float3(0, 0, -1), 0.25f);
    EXPECT_EQ(query.ray.org_z, 1.25f);
    EXPECT_EQ(query.ray.dir_z, 1.0f);
    EXPECT_EQ(query.ray.tfar, 3.75f);
    // Closer than 8 eps: far 0, the caller skips the ray.
    target.rayFrom(query, float3(0, 0, 1), float3(0, 0, -1), 0.45f);
    // The origin is now 1.45 and the distance 3.55, just under 8 * 0.45 = 3.6.
    EXPECT_EQ(query.ray.tfar, 0.0f);
}

}  // namespace
}  // namespace qm::vessa
