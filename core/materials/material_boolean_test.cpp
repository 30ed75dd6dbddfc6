// The boolean cutter, and the engine scene's built-in materials made through the library's own
// makers.
#include "core/materials/material_boolean.h"

#include <gtest/gtest.h>

#include "core/engine/engine_scene.h"
#include "core/materials/material_lambert.h"
#include "core/materials/material_shadow.h"
#include "core/testing/bsdf_test_support.h"

namespace qm::vessa {
namespace {

using testing::HitBench;
using testing::ScriptedRandom;

// Follows one cutter through its life: fixed values, prepare, a set-up without an inside record,
// both samplers, the evaluators, opacity, and a second set-up with an inside record.
TEST(MaterialBoolean, EveryPathPassesStraightOnInItsOwnMedium) {
    MaterialBoolean cutter{vessa_sdk::Node()};
    EXPECT_EQ(cutter.priority, -2147483647);
    EXPECT_EQ(cutter.smoothnessMin, 1);
    EXPECT_EQ(cutter.smoothnessMax, 1);
    EXPECT_EQ(cutter.kindFlags & (Material::kSeeThrough | Material::kClearThin),
              Material::kSeeThrough);
    EXPECT_EQ(cutter.contributionCount, 1);
    // The header plus one interface record; a change to the layout of either one shows up here.
    EXPECT_EQ(cutter.shadingRecordSize, 192u);
    EXPECT_EQ(cutter.sides, 0);
    cutter.prepare();
    EXPECT_TRUE(cutter.isPrepared());

    HitBench bench(cutter);
    // Eight different values, 1.30 to 1.37, so a copy that missed or repeated a wavelength would
    // fail the comparison below.
    for (int k = 0; k < 8; ++k) bench.outside.ior[k] = 1.3f + 0.01f * k;
    ScriptedRandom random({{0.5f, 0.5f}});
    const float3 wo = float3::normalized(float3(0.3f, -0.2f, 0.9f));
    ASSERT_TRUE(bench.setUp(wo, random));
    ShadingState& state = bench.state();
    // Without an inside record its own copy of the outside one serves.
    ASSERT_NE(state.insideInterface, &bench.outside);
    // Compares addresses, not contents: the record has to be the one in the hit's own block.
    EXPECT_EQ(state.insideInterface, &state.record<InterfaceRecord>());
    for (int k = 0; k < 8; ++k) EXPECT_EQ(state.insideInterface->ior[k], bench.outside.ior[k]);
    EXPECT_EQ(state.interfaceSpectra[0], nullptr);

    BsdfSample out;
    cutter.sample(out, random, state);
    EXPECT_EQ(out.pdf, 1);
    for (float weight : out.weights) EXPECT_EQ(weight, 1);
    EXPECT_EQ(out.direction, float3::negate(state.woLocal));
    EXPECT_EQ(out.continuation, state.insideInterface);
    EXPECT_EQ(out.smoothness, -1);
    EXPECT_EQ(out.lobe, 255);
    EXPECT_EQ(out.state, &state);

    // Relies on a new list starting with a count of 0, because sampleOld leaves a list that has an
    // entry untouched.
    BsdfSampleOld old;
    cutter.sampleOld(old, state);
    ASSERT_EQ(old.count, 1u);
    EXPECT_EQ(old.entry.forwardPdf, 1);
    EXPECT_EQ(old.entry.reversePdf, 1);
    EXPECT_EQ(old.entry.value[7], 1);
    // Exact equality holds because widening a float to double loses nothing.
    EXPECT_EQ(old.entry.direction.z, -double(state.woLocal.z));
    EXPECT_EQ(old.entry.continuation, state.insideInterface);

    MaterialEvaluate list;
    cutter.evaluate(list, state, float3(0, 0, 1), float3(0, 0, 1));
    MaterialEvaluateOld oldList;
    cutter.evaluateOld(oldList, double3(0, 0, 1), double3(0, 0, 1), state);
    // Both counts are unsigned, so a sum of 0 shows that neither evaluator added an entry.
    EXPECT_EQ(list.numContributions + oldList.count, 0u);
    float albedo[8];
    EXPECT_FALSE(cutter.albedo(albedo, state));

    float tint[8];
    EXPECT_EQ(cutter.opacity(tint, bench.ctx), 0);
    for (float value : tint) EXPECT_EQ(value, 1);

    // A record the solver passes is kept.
    InterfaceRecord glass{{1.5f, 1.5f, 1.5f, 1.5f, 1.5f, 1.5f, 1.5f, 1.5f}};
    // With an inside record present the copying branch is skipped, so the pointer itself must come
    // through unchanged.
    bench.inside = &glass;
    ASSERT_TRUE(bench.setUp(wo, random));
    EXPECT_EQ(bench.state().insideInterface, &glass);
}

// The engine scene's own materials are the library's classes, not doubles.
TEST(BuiltInMaterials, TheEngineSceneMakesTheRealClasses) {
    const Scene scene;
    // The cast gives null for an object of another class, hence the fatal checks before the
    // colours are read.
    const auto* black = dynamic_cast<const MaterialLambert*>(scene.blackLambert.get());
    const auto* grey = dynamic_cast<const MaterialLambert*>(scene.defaultLambert.get());
    ASSERT_NE(black, nullptr);
    ASSERT_NE(grey, nullptr);
    EXPECT_EQ(black->colour, math::Vec3f(0, 0, 0));
    EXPECT_EQ(grey->colour, math::Vec3f(0.5f, 0.5f, 0.5f));
    EXPECT_NE(dynamic_cast<const MaterialBoolean*>(scene.booleanMaterial.get()), nullptr);
    EXPECT_NE(dynamic_cast<const MaterialShadow*>(scene.shadowMaterial.get()), nullptr);
    for (const Material* material : {black, grey})
        EXPECT_NE(material->kindFlags & Material::kKeepOnClear, 0u);
    EXPECT_EQ(scene.materials.size(), Scene::kReservedMaterials);
    // Pointers are compared: the reserved entries share the one grey material and are not equal
    // copies of it.
    for (const Material* reserved : scene.materials) EXPECT_EQ(reserved, grey);
}

}  // namespace
}  // namespace qm::vessa
