// The shade stage on hits the trace and hit stages found: the material's set-up, the weight the
// path carries on, and the light an emitting surface adds, weighed as light sampling demands.
#include "core/solvers/korvel/stage_shade.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/engine/render_world_flags.h"
#include "core/solvers/korvel/stage_hit.h"
#include "core/solvers/korvel/stage_trace.h"
#include "core/testing/engine_scene_test_support.h"
#include "core/testing/korvel_stage_test_support.h"
#include "core/world/emitter.h"

namespace qm::vessa::korvel::cpu {
namespace {

using testing::kAllRays;
using testing::MaterialDouble;

// A surface whose set-up can be made to fail.
struct SurfaceDouble final : Material {
    void prepare() override {}
    bool setupShading(ShadingState& state, RandomManager& sampler, const float3& wo,
                      const float3& normal, const vessa::InterfaceRecord* outside,
                      const vessa::InterfaceRecord* inside, int32 wavelength,
                      bool normalOnly) const override {
        return !fails && Material::setupShading(state, sampler, wo, normal, outside, inside,
                                                wavelength, normalOnly);
    }
    bool fails = false;
};

// A light of one radiance at every wavelength toward every direction.
struct GlowDouble final : Emitter {
    GlowDouble() { kindFlags |= Material::kEmitter; }
    void prepare() override {}
    void radiance(float (&out)[8], const ShadingState&, const float3& direction) const override {
        std::fill_n(out, 8, value);
        seenAlong = direction;
    }
    float value = 3;
    mutable float3 seenAlong;
};

struct ShadeWorld : testing::StageWorld {
    SurfaceDouble surface;
    GlowDouble glow;
    std::vector<ShadingState> states = std::vector<ShadingState>(PathPool::kSlots);

    void SetUp() override {
        StageWorld::SetUp();
        thread.paths.shadingStates = states.data();
        thread.paths.shadingStride = sizeof(ShadingState);
    }
    void sphere(const float3& centre, Material* material) {
        testing::placeSphere(*scene, centre, 1, material)->flags = kAllRays;
    }
    // Traces, hits and shades what is queued.
    void shadeQueued() {
        while (stageTrace(solver, thread, true)) {
        }
        ASSERT_TRUE(stageHit(solver, thread, true));
        ASSERT_TRUE(stageShade(solver, thread, true));
    }
    bool queued(uint32 queue, uint16 slot) {
        const std::vector<uint16> slots = slotsOf(queue);
        return std::find(slots.begin(), slots.end(), slot) != slots.end();
    }
    // The luminance of the flat test rows: Y of eight equal values v is 16 v.
    static float luminanceOf(float value) { return 16 * value; }
};

TEST_F(ShadeWorld, ASurfaceTakesItsWeightAndGoesToLightSelection) {
    sphere({0, 0, 5}, &surface);
    ASSERT_TRUE(buildNow());
    PathRecord& path = queuePath(0, {0, 0, 0}, {0, 0, 1});
    std::fill_n(path.scatter.weights, 8, 0.5f);
    shadeQueued();
    EXPECT_TRUE(queued(kLightSelectionQueue, 0));
    EXPECT_EQ(states[0].spectral, &wavelengths);
    EXPECT_EQ(path.mediumHit.state, &states[0]);
    for (const float t : path.throughput) EXPECT_FLOAT_EQ(t, 0.5f);
    EXPECT_EQ(path.xyz, math::Vec3f());
}

TEST_F(ShadeWorld, ASetUpThatFailsEndsThePath) {
    surface.fails = true;
    sphere({0, 0, 5}, &surface);
    ASSERT_TRUE(buildNow());
    queuePath(0, {0, 0, 0}, {0, 0, 1});
    shadeQueued();
    EXPECT_TRUE(queued(kFreeQueue, 0));
    EXPECT_FALSE(queued(kLightSelectionQueue, 0));
}

// Seen by the camera an emitter brings its whole radiance, and the path goes on to material
// sampling, where an emitter ends it.
TEST_F(ShadeWorld, AnEmitterSeenByTheCameraIsFullyWeighted) {
    sphere({0, 0, 5}, &glow);
    ASSERT_TRUE(buildNow());
    PathRecord& path = queuePath(0, {0, 0, 0}, {0, 0, 1});
    shadeQueued();
    EXPECT_TRUE(queued(kMaterialSamplingQueue, 0));
    EXPECT_FLOAT_EQ(path.xyz.y, luminanceOf(3));
    EXPECT_FLOAT_EQ(path.xyz.x, luminanceOf(3) / 2);
    // The emitters' cones and projectors read the direction the light is seen along.
    EXPECT_EQ(glow.seenAlong, float3(0, 0, 1));
}

// The weight of an emitter met at the third vertex, from the smoothness of the lobe that led
// there: mirror-like lobes and lights that light sampling could not draw keep it whole; a light
// that only sharp views show fades in above 0.975; the falloff scales by the distance; a light
// of partial contributions blends its fractions by smoothness.
TEST_F(ShadeWorld, AnEmitterMetLaterIsWeighedByThePathThatLedThere) {
    const struct {
        const char* what;
        float smoothness;
        uint16 flags;
        uint32 falloff;
        float weight;  // per unit of distance for the linear falloff
    } rows[] = {
        {"a mirror-like lobe", 0.999f, 0, Emitter::kQuadratic, 1},
        {"a light no sampling draws", 0.5f, 0, Emitter::kQuadratic, 1},
        {"a light shown to sharp views, nearly sharp", 0.98f, kLightNotSampled, Emitter::kQuadratic,
         (0.98f - 0.975f) * 40.00004f},
        {"a light shown to sharp views, rough", 0.5f, kLightNotSampled, Emitter::kQuadratic, 0},
        {"linear falloff", 0.999f, 0, Emitter::kLinear, 4},
        {"partial, smooth", 0.95f, kLightPartialContribution, Emitter::kQuadratic, 0.25f},
        {"partial, rough", 0.5f, kLightPartialContribution, Emitter::kQuadratic, 0.75f},
        {"partial, between", 0.8f, kLightPartialContribution, Emitter::kQuadratic,
         0.1225f * 0.25f + 0.8775f * 0.75f},
    };
    glow.diffuseFraction = 0.75f;
    glow.specularFraction = 0.25f;
    sphere({0, 0, 5}, &glow);
    ASSERT_TRUE(buildNow());
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        glow.lightFlags = row.flags;
        glow.falloff = row.falloff;
        PathRecord& path = queuePath(0, {0, 0, 0}, {0, 0, 1}, 3);
        path.scatter.smoothness = row.smoothness;
        path.previous = {{0, 0, 0}, {0, 0, 1}, 1.0f, row.smoothness};
        path.travelled = 0;
        shadeQueued();
        EXPECT_NEAR(path.xyz.y, luminanceOf(3) * row.weight, 1e-4f * luminanceOf(3));
        thread.paths.clearQueues();
    }
}

}  // namespace
}  // namespace qm::vessa::korvel::cpu
