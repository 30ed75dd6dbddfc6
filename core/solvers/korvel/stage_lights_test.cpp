// The direct-lighting stages on hand-made paths: shadow rays over an engine scene of spheres on
// the real ray-tracing kernel, and the light a reached sample adds, against closed forms.
#include "core/solvers/korvel/stage_lights.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "core/engine/engine_scene.h"
#include "core/engine/path_instances.h"
#include "core/engine/render_world_flags.h"
#include "core/shapes/sphere_surface.h"
#include "core/solvers/korvel/direct_light.h"
#include "core/solvers/korvel/solver.h"
#include "core/solvers/korvel/stage_support.h"
#include "core/testing/engine_scene_test_support.h"
#include "core/testing/light_selection_test_support.h"
#include "core/testing/shape_test_support.h"
#include "core/testing/space_partition_test_support.h"

namespace qm::vessa::korvel::cpu {
namespace {

using testing::placement;

// Visible to indirect rays and casting shadows: what blocks a shadow ray.
constexpr uint32 kOccluder = kInstanceVisible | kVisibleToIndirect | kCastShadows;

// A surface that passes a quarter of what its tint lets through.
struct Glass final : testing::MaterialDouble {
    Glass() : MaterialDouble(MaterialClass::Lambert) { kindFlags |= kSeeThrough; }
    float opacity(float (&tint)[8], PathEvalCtx&) const override {
        for (uint32 j = 0; j < 8; ++j) tint[j] = 0.5f + 0.05f * float(j);
        return 0.25f;
    }
};

// A medium whose extinction rises with the wavelength index.
struct Fog final : testing::MaterialDouble {
    Fog() : MaterialDouble(MaterialClass::Volumetric) {}
    bool isVolumetric() const override { return true; }
    void interiorMedium(MediumRecord& out, PathEvalCtx&, const WavelengthSet&) const override {
        out = MediumRecord{};
        out.flags = MediumRecord::kInUse | MediumRecord::kHasExtinction;
        for (uint32 j = 0; j < 8; ++j) out.extinction[j] = 0.1f * float(j + 1);
    }
};

// A surface material that answers one entry toward any light.
struct OneLobe final : testing::MaterialDouble {
    OneLobe() : MaterialDouble(MaterialClass::Lambert) { sides = kFrontScatters; }
    void evaluate(MaterialEvaluate& list, ShadingState& state, const float3&,
                  const float3&) const override {
        if (!answers) return;
        MaterialEvaluate::Entry& entry = *list.append();
        entry.pdf = 0.5f;
        std::fill_n(entry.weights, 8, 0.3f);
        entry.state = &state;
        entry.smoothness = 0;
    }
    bool answers = true;
};

struct ShadowWorld : ::testing::Test {
    Glass glass;
    Fog fog;
    testing::MaterialDouble wall{MaterialClass::Lambert};
    testing::SpreadEmitter glow;
    std::vector<std::unique_ptr<LightRecord>> lightRecords;
    std::unique_ptr<Scene> scene = std::make_unique<Scene>();
    SpacePartition& partition = scene->spacePartition;
    Solver solver{false, vessa_sdk::Node(), vessa_sdk::Node()};
    Thread thread;
    WavelengthSet wavelengths{};

    void SetUp() override {
        scene->embreeDevice = rtcNewDevice("threads=1");
        partition.create(scene->embreeDevice);
        ASSERT_TRUE(thread.paths.create());
        korvelResetPathSlots(thread.paths.records(), nullptr);
        thread.solver = &solver;
        solver.world = scene.get();
        solver.stages.phase.phase = 1;
    }
    void TearDown() override { partition.waitForIdle(); }

    Instance* addSphere(const float3& centre, Material* material, uint32 flags) {
        auto* sphere = new SphereSurface;
        sphere->setRadius(1);
        sphere->index = int32(scene->surfaces.size());
        scene->spheres.push_back(sphere);
        scene->surfaces.push_back(sphere);
        const uint32 index = uint32(scene->instances.size());
        auto* instance =
            new Instance(index, vessa_sdk::Path(), index, sphere,
                         placement(1, 1, 1, centre.x, centre.y, centre.z), material, {}, flags);
        scene->instances.push_back(instance);
        return instance;
    }
    Instance* addLight(const float3& centre) {
        Instance* light = addSphere(centre, &glow, kOccluder);
        lightRecords.push_back(std::make_unique<LightRecord>());
        lightRecords.back()->instance = light;
        lightRecords.back()->material = &glow;
        light->lightRecord = lightRecords.back().get();
        return light;
    }
    bool buildNow() {
        partition.build(*scene);
        return testing::waitForBuild(partition) && (partition.flags & SpacePartition::kCommitted);
    }

    // A path at `origin` facing +z whose light sample in use aims at `target` on `light`.
    PathRecord& shadowPath(uint16 slot, const float3& origin, const Instance& light,
                           const float3& target, uint32 inUse = 0) {
        PathRecord& r = thread.paths.record(slot);
        r.wavelengths = &wavelengths;
        r.media.startOutside();
        r.flags = 1;
        r.point.position = origin;
        r.point.above = origin + float3(0, 0, 1e-4f);
        r.point.below = origin - float3(0, 0, 1e-4f);
        r.point.normal = r.point.shadingNormal = {0, 0, 1};
        LightSample& sample = r.lightSamples[inUse];
        sample = LightSample{};
        sample.light = &light;
        sample.target = target;
        sample.direction = float3::normalized(target - origin);
        sample.distance = float3::length(target - origin);
        sample.flags = LightSample::kLeavesFront;
        r.lightSampleInUse = inUse;
        r.shadowInMedium = false;
        sample.toRay(r.shadowRayHit, surfaceHitOf(r.point, false));
        thread.paths.queue(kShadowTraceQueue).push(slot);
        return r;
    }
    void traceShadows() {
        while (stageShadowTrace(solver, thread, true)) {
        }
    }
    std::vector<uint16> slotsOf(uint32 queue) {
        StageQueue q = thread.paths.queue(queue);
        std::vector<uint16> slots;
        for (uint32 i = 0; i < q.size(); ++i) slots.push_back(q.at(i));
        return slots;
    }
};

TEST_F(ShadowWorld, TransmittanceThroughGlassAndFogIsTheProductOfTheParts) {
    // Three columns with a light at height 10: glass alone, fog alone, glass below fog. Each
    // unit sphere is crossed over a chord of 2 through its centre.
    const float columns[] = {0, 5, 10};
    const Instance* lights[3];
    for (uint32 c = 0; c < 3; ++c) lights[c] = addLight({columns[c], 0, 10});
    addSphere({0, 0, 3}, &glass, kOccluder);
    addSphere({5, 0, 6}, &fog, kOccluder);
    addSphere({10, 0, 3}, &glass, kOccluder);
    addSphere({10, 0, 6}, &fog, kOccluder);
    ASSERT_TRUE(buildNow());
    for (uint16 c = 0; c < 3; ++c)
        shadowPath(c, {columns[c], 0, 0}, *lights[c], {columns[c], 0, 9});
    traceShadows();
    EXPECT_EQ(slotsOf(kShadowResultQueue), (std::vector<uint16>{0, 1, 2}));
    for (uint32 j = 0; j < 8; ++j) {
        const float pane = 0.25f * (0.5f + 0.05f * float(j)) + 0.75f;
        const float glassPart = pane * pane;  // in and out of the sphere
        const float fogPart = std::exp(-0.1f * float(j + 1) * 2);
        EXPECT_NEAR(thread.paths.record(0).shadowTransmittance[j], glassPart, 1e-4f) << j;
        EXPECT_NEAR(thread.paths.record(1).shadowTransmittance[j], fogPart, 1e-4f) << j;
        EXPECT_NEAR(thread.paths.record(2).shadowTransmittance[j], glassPart * fogPart, 1e-4f) << j;
    }
    for (uint16 c = 0; c < 3; ++c)
        EXPECT_TRUE(thread.paths.record(c).flags & PathRecord::kShadowTransmittance);
}

TEST_F(ShadowWorld, BlockedRaysGoWhereTheirVertexSendsThem) {
    // Column 0: nothing between; 1: an opaque wall; 2: the wall with a sample left below;
    // 3: a wall that casts no shadows; 4: the wall seen from a shadow catcher.
    const Instance* lights[5];
    for (uint32 c = 0; c < 5; ++c) lights[c] = addLight({5.0f * float(c), 0, 10});
    for (uint32 c = 1; c < 5; ++c)
        addSphere({5.0f * float(c), 0, 5}, &wall, c == 3 ? kOccluder & ~kCastShadows : kOccluder);
    const Instance* catcher = addSphere({100, 0, 0}, &wall, kOccluder | kCaptureShadows);
    ASSERT_TRUE(buildNow());
    for (uint16 c = 0; c < 5; ++c)
        shadowPath(c, {5.0f * c, 0, 0}, *lights[c], {5.0f * c, 0, 9}, c == 2 ? 1 : 0);
    thread.paths.record(4).instance = catcher;
    traceShadows();
    // Column 3 passes its wall and is traced once more, so it arrives last.
    EXPECT_EQ(slotsOf(kShadowResultQueue),
              (std::vector<uint16>{0, uint16(2 | kBlockedShadow), 4, 3}));
    EXPECT_EQ(slotsOf(kMaterialSamplingQueue), (std::vector<uint16>{1}));
    EXPECT_FALSE(thread.paths.record(0).flags & PathRecord::kShadowTransmittance);
    EXPECT_TRUE(thread.paths.record(4).flags & PathRecord::kShadowTransmittance);
    EXPECT_EQ(thread.paths.record(4).shadowTransmittance[3], 0.0f);
}

TEST_F(ShadowWorld, TheSampledLightsOwnInstanceDoesNotBlock) {
    // A target inside the light sphere: the ray meets the light's surface first.
    const Instance* light = addLight({0, 0, 10});
    const Instance* other = addLight({5, 0, 5});
    ASSERT_TRUE(buildNow());
    shadowPath(0, {0, 0, 0}, *light, {0, 0, 10});
    shadowPath(1, {5, 0, 0}, *light, {5, 0, 10});  // another light in the way blocks
    (void)other;
    traceShadows();
    EXPECT_EQ(slotsOf(kShadowResultQueue), (std::vector<uint16>{0}));
    EXPECT_EQ(slotsOf(kMaterialSamplingQueue), (std::vector<uint16>{1}));
}

TEST(MediumPhase, IsANormalisedDensityThatFavoursTheAnisotropy) {
    EXPECT_NEAR(mediumPhase(0, 0.3f), 1 / (4 * std::numbers::pi), 1e-7);
    for (const float g : {-0.7f, -0.2f, 0.0f, 0.4f, 0.9f}) {
        // The integral over the sphere, 2 pi times the integral over the cosine (midpoint rule).
        constexpr int kSteps = 20000;
        double total = 0;
        for (int i = 0; i < kSteps; ++i)
            total += mediumPhase(g, -1 + 2 * (i + 0.5f) / kSteps) * 2.0 / kSteps;
        EXPECT_NEAR(total * 2 * std::numbers::pi, 1.0, 2e-3) << g;
        if (g > 0) EXPECT_GT(mediumPhase(g, 1), mediumPhase(g, -1)) << g;
        if (g < 0) EXPECT_LT(mediumPhase(g, 1), mediumPhase(g, -1)) << g;
    }
}

TEST(ShadowTerminator, SoftensOnlyWhereTheShadingNormalLeansAway) {
    // With the lobe normal up and the light at 45 degrees, h = 1 - a / b for a shading normal
    // (-a, 0, b): leaning away by a / b = 0.5 gives F(0.5) = -1/8 + 1/4 + 1/2.
    const math::Vec3f up{0, 0, 1};
    const math::Vec3f light = math::Vec3f::normalized({1, 0, 1});
    EXPECT_NEAR(shadowTerminatorFactor(math::Vec3f::normalized({-0.5f, 0, 1}), up, light), 0.625f,
                1e-6f);
    EXPECT_FLOAT_EQ(shadowTerminatorFactor(up, up, light), 1);
    EXPECT_FLOAT_EQ(shadowTerminatorFactor(math::Vec3f::normalized({0.5f, 0, 1}), up, light), 1);
    EXPECT_FLOAT_EQ(shadowTerminatorFactor(up, up, {0, 1, 0}), 1);  // grazing lobe: 0 / 0
}

}  // namespace
}  // namespace qm::vessa::korvel::cpu
