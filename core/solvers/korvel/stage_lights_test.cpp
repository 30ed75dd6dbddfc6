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
#include "core/solvers/korvel/direct_light.h"
#include "core/solvers/korvel/solver.h"
#include "core/solvers/korvel/stage_support.h"
#include "core/testing/engine_scene_test_support.h"
#include "core/testing/light_selection_test_support.h"
#include "core/testing/placed_world_test_support.h"
#include "core/testing/space_partition_test_support.h"

namespace qm::vessa::korvel::cpu {
namespace {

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
        Instance* sphere = testing::placeSphere(*scene, centre, 1, material);
        sphere->flags = flags;
        return sphere;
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

// One reached light sample of pdf 0.25 and radiance 2 at a diffuse vertex whose one entry has
// pdf 0.5 and values 0.3; the wavelength set's rows are 1, 2 and 0.5 at every wavelength.
struct DirectLight : ShadowWorld {
    testing::LightRig rig{1};
    OneLobe lobe;

    PathRecord& litPath(uint16 slot = 0) {
        solver.bounces.diffuse = 4;
        for (uint32 k = 0; k < 8; ++k) {
            wavelengths.cmfX[k] = 1;
            wavelengths.cmfY[k] = 2;
            wavelengths.cmfZ[k] = 0.5f;
        }
        rig.emitters[0].radiance = 2;
        PathRecord& r = thread.paths.record(slot);
        r.wavelengths = &wavelengths;
        r.material = &lobe;
        r.instance = nullptr;
        r.vertex = 2;
        r.flags = 1;
        r.xyz = {};
        std::fill_n(r.throughput, 8, 1.0f);
        std::fill_n(r.bounces, 5, uint8(0));
        r.lightSampleInUse = 0;
        LightSample& sample = r.lightSamples[0];
        sample = LightSample{};
        sample.light = rig.instances[0].get();
        sample.emitter = &rig.emitters[0];
        sample.pdf = 0.25f;
        sample.direction = {0, 0, 1};
        sample.flags = LightSample::kLeavesFront;
        MaterialEvaluate::Entry& entry = r.lightEvaluation.entries[0];
        entry.pdf = 0.5f;
        std::fill_n(entry.weights, 8, 0.3f);
        entry.state = nullptr;
        entry.smoothness = 0;
        r.lightEvaluation.numContributions = 1;
        return r;
    }
};

TEST_F(DirectLight, AddsTheWeightedLightOfTheSample) {
    // XYZ of the values 2 x 0.3 is (4.8, 9.6, 2.4); times the entry pdf 0.5 and C = w o.
    struct Case {
        const char* name;
        void (*change)(PathRecord&, testing::LightRig&);
        math::Vec3f expected;
    } const cases[] = {
        // w = 0.25^2 / (0.25^2 + 0.5^2) = 0.2, o = 1 / 0.25: C = 0.8.
        {"weighted against material sampling",
         [](PathRecord&, testing::LightRig&) {},
         {1.92f, 3.84f, 0.96f}},
        {"a point light takes no weight",
         [](PathRecord&, testing::LightRig& rig) { rig.surfaces[0].point = true; },
         {9.6f, 19.2f, 4.8f}},
        // o = 0.5 / 0.25, the material's pdf 0.5 x 0.5 in area measure: w = 0.5, C = 1.
        {"an area density",
         [](PathRecord& r, testing::LightRig&) {
             r.lightSamples[0].flags |= LightSample::kAreaDensity;
             r.lightSamples[0].geometricTerm = 0.5f;
         },
         {2.4f, 4.8f, 1.2f}},
        {"half the light reaches it",
         [](PathRecord& r, testing::LightRig&) {
             std::fill_n(r.shadowTransmittance, 8, 0.5f);
             r.flags |= PathRecord::kShadowTransmittance;
         },
         {0.96f, 1.92f, 0.48f}},
        {"the diffuse bounces are used up",
         [](PathRecord& r, testing::LightRig&) { r.bounces[0] = 4; },
         {0, 0, 0}},
        {"an entry below the least weight",
         [](PathRecord& r, testing::LightRig&) { r.lightEvaluation.entries[0].pdf = 1e-7f; },
         {0, 0, 0}},
        {"a material answering not a number",
         [](PathRecord& r, testing::LightRig&) {
             r.lightEvaluation.entries[0].weights[5] = std::nanf("");
         },
         {0, 0, 0}},
        {"a light pdf that is not a number",
         [](PathRecord& r, testing::LightRig&) { r.lightSamples[0].pdf = std::nanf(""); },
         {0, 0, 0}},
    };
    for (const Case& c : cases) {
        rig.surfaces[0].point = false;
        PathRecord& r = litPath();
        c.change(r, rig);
        korvelAddDirectLight(solver, r);
        EXPECT_NEAR(r.xyz.x, c.expected.x, 1e-5f) << c.name;
        EXPECT_NEAR(r.xyz.y, c.expected.y, 1e-5f) << c.name;
        EXPECT_NEAR(r.xyz.z, c.expected.z, 1e-5f) << c.name;
    }
}

TEST_F(DirectLight, AShadowCatcherSeenByTheCameraFillsTheShadowImage) {
    ASSERT_TRUE(solver.shadowImage.resize({2, 2}));
    std::fill_n(solver.shadowImage.data, 4, math::Vec3f{});
    const Instance* catcher = addSphere({0, 0, 0}, &wall, kOccluder | kCaptureShadows);
    PathRecord& r = litPath();
    r.flags = 0;  // a camera ray
    r.vertex = 1;
    r.instance = catcher;
    r.subPixelX = 3;  // pixel (1, 0)
    r.subPixelY = 1;
    std::fill_n(r.shadowTransmittance, 8, 0.25f);
    r.flags |= PathRecord::kShadowTransmittance;
    korvelAddDirectLight(solver, r);
    // D = 1.92 + 3.84 + 0.96 unshadowed; a quarter of it reached the catcher.
    const math::Vec3f texel = solver.shadowImage.data[1];
    EXPECT_NEAR(texel.x, 6.72f, 1e-4f);
    EXPECT_NEAR(texel.y, 1.68f, 1e-4f);
    EXPECT_EQ(texel.z, 1.0f);
    EXPECT_EQ(solver.shadowImage.data[0].z, 0.0f);
    EXPECT_EQ(r.xyz.y, 0.0f);  // the catcher's own sample takes none of it
}

// The light-selection and shadow-result stages over a table of test lights that all reach a
// point facing up and are sampled straight above it.
struct LightStages : DirectLight {
    testing::LightRig lamps{9};
    std::vector<ShadingState> states = std::vector<ShadingState>(PathPool::kSlots);

    void SetUp() override {
        DirectLight::SetUp();
        thread.paths.shadingStates = states.data();
        thread.paths.shadingStride = sizeof(ShadingState);
        for (const LightRecord& lamp : lamps.records) {
            LightRecord& record = *scene->lights.sampledLights.push_back();
            record.instance = lamp.instance;
            record.material = lamp.material;
            record.lightIndex = lamp.lightIndex;
        }
    }
    PathRecord& shadedPath(uint16 slot, float smoothness) {
        PathRecord& r = litPath(slot);
        r.pathSmoothness = smoothness;
        r.point.position = {0, 0, 0};
        r.point.above = {0, 0, 1e-4f};
        r.point.below = {0, 0, -1e-4f};
        r.point.normal = r.point.shadingNormal = {0, 0, 1};
        r.media.startOutside();
        r.random.dimension = 256;  // plain random numbers: the tests build no sequence tables
        thread.paths.queue(kLightSelectionQueue).push(slot);
        return r;
    }
};

TEST_F(LightStages, SelectionStartsTheShadowRayOfTheLastUsableSample) {
    PathRecord& rough = shadedPath(0, 0);
    stageLightSelect(solver, thread, true);
    // Nine candidates make two strata; the second is evaluated first.
    ASSERT_EQ(slotsOf(kShadowTraceQueue), (std::vector<uint16>{0}));
    EXPECT_EQ(rough.lightSampleInUse, 1u);
    EXPECT_EQ(rough.lightEvaluation.numContributions, 1u);
    EXPECT_FALSE(rough.flags & PathRecord::kShadowTransmittance);
    EXPECT_FLOAT_EQ(rough.shadowRayHit.ray.org_z, 1e-4f);  // leaves from the front origin
    EXPECT_FLOAT_EQ(rough.shadowRayHit.ray.dir_z, 1);

    thread.paths.queue(kShadowTraceQueue).commit(1);
    PathRecord& smooth = shadedPath(1, 0.5f);
    stageLightSelect(solver, thread, true);
    EXPECT_EQ(smooth.lightSampleInUse, 0u);  // a smooth path gets a single sample

    thread.paths.queue(kShadowTraceQueue).commit(1);
    lobe.answers = false;  // no sample yields an evaluation
    shadedPath(2, 0);
    stageLightSelect(solver, thread, true);
    EXPECT_TRUE(slotsOf(kShadowTraceQueue).empty());
    EXPECT_EQ(slotsOf(kMaterialSamplingQueue), (std::vector<uint16>{2}));
}

TEST_F(LightStages, AMediumPointSamplesWithThePhaseFunctionWhileBouncesRemain) {
    PathRecord& r = shadedPath(0, 0);
    r.material = nullptr;
    MediumRecord& medium = r.media.entries[r.media.current];
    medium.anisotropy = 0;
    std::fill_n(medium.albedo, 8, 0.7f);
    startClosestHitQuery(r.rayHit, {0, 0, -1}, {0, 0, 1}, 1);
    solver.bounces.scattering = 0;  // used up
    stageLightSelect(solver, thread, true);
    EXPECT_EQ(slotsOf(kMaterialSamplingQueue), (std::vector<uint16>{0}));

    thread.paths.queue(kMaterialSamplingQueue).commit(1);
    solver.bounces.scattering = 2;
    thread.paths.queue(kLightSelectionQueue).push(0);
    stageLightSelect(solver, thread, true);
    ASSERT_EQ(slotsOf(kShadowTraceQueue), (std::vector<uint16>{0}));
    const MaterialEvaluate::Entry& entry = r.lightEvaluation.entries[0];
    EXPECT_EQ(r.lightEvaluation.numContributions, 1u);
    EXPECT_NEAR(entry.pdf, 1 / (4 * std::numbers::pi), 1e-7);  // isotropic
    EXPECT_EQ(entry.weights[4], 0.7f);
    EXPECT_EQ(entry.smoothness, 0.0f);
}

TEST_F(LightStages, TheResultAddsReachedLightAndMovesToTheNextSample) {
    PathRecord& r = shadedPath(0, 0);
    stageLightSelect(solver, thread, true);
    ASSERT_EQ(r.lightSampleInUse, 1u);
    thread.paths.queue(kShadowTraceQueue).commit(1);

    thread.paths.queue(kShadowResultQueue).push(0);  // reached
    stageShadowResult(solver, thread, true);
    EXPECT_GT(r.xyz.y, 0.0f);
    EXPECT_EQ(r.lightSampleInUse, 0u);
    EXPECT_EQ(slotsOf(kShadowTraceQueue), (std::vector<uint16>{0}));
    thread.paths.queue(kShadowTraceQueue).commit(1);

    const float before = r.xyz.y;
    thread.paths.queue(kShadowResultQueue).push(uint16(0 | kBlockedShadow));
    stageShadowResult(solver, thread, true);
    EXPECT_EQ(r.xyz.y, before);  // blocked: nothing added
    EXPECT_EQ(slotsOf(kMaterialSamplingQueue), (std::vector<uint16>{0}));
}

TEST_F(LightStages, AnEmptyLightListSendsThePathOnToMaterialSampling) {
    while (scene->lights.sampledLights.size()) scene->lights.sampledLights.pop_back();
    shadedPath(0, 0);
    stageLightSelect(solver, thread, true);
    EXPECT_EQ(slotsOf(kMaterialSamplingQueue), (std::vector<uint16>{0}));
}

TEST_F(LightStages, StagesWaitForAFullWarpUnlessFlushing) {
    for (uint16 slot = 0; slot < 3; ++slot) shadedPath(slot, 0);
    EXPECT_FALSE(stageLightSelect(solver, thread, false));
    EXPECT_FALSE(stageShadowTrace(solver, thread, true));  // empty
    EXPECT_TRUE(stageLightSelect(solver, thread, true));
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
