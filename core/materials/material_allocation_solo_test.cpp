// A material's per-hit work runs at every path vertex on every render thread: the set-up with its
// connected inputs, the samples and evaluations in both precisions, the albedo, opacity and
// shadow of a Lambert, a blend whose weight is evaluated at the hit, the cutter and the shadow
// catcher allocate nothing. This program counts every allocation of the process, so it runs
// alone.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/materials/material_boolean.h"
#include "core/materials/material_composition.h"
#include "core/materials/material_lambert.h"
#include "core/materials/material_shadow.h"
#include "core/testing/shading_hit_test_support.h"
#include "corelib/testing/allocation_counter_test_support.h"
#include "sdk/api/scene_handle.h"

namespace qm::vessa {
namespace {

using qm::testing::allocationsOf;

TEST(MaterialAllocation, PerHitWorkAllocatesNothing) {
    ASSERT_TRUE(qm::testing::allocationCounterHooked());
    vessa_sdk::Scene sdk;
    ASSERT_TRUE(sdk.loadDefs("load-core-nodes-only"));
    vessa_sdk::Node half = sdk.createNode("number");
    half.input("value").setReal(0.5);
    vessa_sdk::Node faded = sdk.createNode("lambert", "faded");
    ASSERT_TRUE(faded.input("opacity").connect(half.output("outValue")));
    vessa_sdk::Node plain = sdk.createNode("lambert", "plain");
    vessa_sdk::Node mix = sdk.createNode("blendMaterial", "mix");
    for (const vessa_sdk::Node& leaf : {faded, plain}) {
        vessa_sdk::Input element = mix.input("materials").appendElement();
        element.input("material").set(leaf);
        ASSERT_TRUE(element.input("opacity").connect(half.output("outValue")));
    }

    MaterialLambert fadedLambert(faded), plainLambert(plain);
    MaterialComposition::MaterialMap map;
    map.set(faded, &fadedLambert);
    map.set(plain, &plainLambert);
    MaterialComposition blend(mix);
    blend.update(mix, &map);
    MaterialBoolean cutter{vessa_sdk::Node()};
    MaterialShadow shadow;
    std::vector<const Material*> shaded = {&fadedLambert, &plainLambert, &blend, &cutter, &shadow};
    for (const Material* material : shaded) const_cast<Material*>(material)->prepare();
    ASSERT_TRUE(blend.hasDynamicWeights);

    std::vector<std::unique_ptr<testing::HitBench>> hits;
    for (const Material* material : shaded)
        hits.push_back(std::make_unique<testing::HitBench>(*material));
    StandardRandomManager random = testing::seededRandom(3);
    math::Vec2f uvs[16];
    InterfaceRecord record{};
    const float3 view = float3::normalized(float3(0.2f, 0.1f, 1));
    const float3 light = float3::normalized(float3(-0.3f, 0.4f, 0.8f));

    volatile float sink = 0;
    int shadedHits = 0;
    const long allocations = allocationsOf([&] {
        for (int i = 0; i < 50; ++i)
            for (const std::unique_ptr<testing::HitBench>& hit : hits) {
                const Material& material = hit->material;
                if (!hit->setUp(view, random)) continue;
                ++shadedHits;
                ShadingState& state = hit->state();
                BsdfSample out;
                material.sample(out, random, state);
                MaterialEvaluate list;
                material.evaluate(list, state, light, hit->geometricNormal);
                BsdfSampleOld old;
                old.sampler = &random;
                old.random[0] = 0.3;
                material.sampleOld(old, state);
                MaterialEvaluateOld oldList;
                material.evaluateOld(oldList, wide(light), wide(hit->geometricNormal), state);
                float values[8];
                double distance = 0;
                ShadowQuery query;
                query.uvs = uvs;
                query.recordA = &record;
                material.shadowTransmittance(values, distance, query);
                sink = sink + out.pdf + material.opacity(values, hit->ctx) +
                       (material.albedo(values, state) ? values[0] : 0);
            }
    });
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(shadedHits, 50 * 5);
}

}  // namespace
}  // namespace qm::vessa
