// The blend material, made, refreshed and prepared through the engine scene's factory from nodes
// built through the SDK: its weights in both mixings, the chains of nested blends and smart
// materials, the leaves' forwarding with the reflected light of a mix against its closed form,
// and the inputs it refuses.
#include "core/materials/material_composition.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "core/engine/engine_scene.h"
#include "core/materials/material_lambert.h"
#include "core/testing/bsdf_test_support.h"
#include "core/testing/material_scene_test_support.h"
#include "corelib/soft_assertions.h"
#include "corelib/test_support.h"

namespace qm::vessa {
namespace {

using testing::HitBench;
using testing::ScriptedRandom;

// The shared fixture: tests build nodes in the SDK scene, call build() once the graph is complete,
// then look materials up by node. The lookups read the engine's material map, so they have
// something to find only after build().
struct Blend : testing::MaterialSceneFixture {
    std::unique_ptr<Scene> engine = std::make_unique<Scene>();

    // The engine is handed the SDK scene only after the base set-up has run, and before a test
    // creates its first node.
    void SetUp() override {
        MaterialSceneFixture::SetUp();
        engine->sdkScene = sdk;
    }

    // Opacity is left unset here, so a test that wants the leaf's own opacity in the chain sets it
    // on the returned node.
    vessa_sdk::Node lambert(const char* name, const math::Rgba& colour = {0.5, 0.5, 0.5, 1}) {
        vessa_sdk::Node node = create("lambert", name);
        node.input("reflectance").setRgba(colour);
        return node;
    }
    vessa_sdk::Node blend(const char* name, const char* mixing = "unordered") {
        vessa_sdk::Node node = create("blendMaterial", name);
        node.input("mixing").setString(mixing);
        return node;
    }
    // Every material of the scene made, refreshed and prepared as a render does; answers what
    // was logged.
    std::string build() {
        // Updating comes before preparing: the update makes the materials and reads their slots,
        // and prepare then resolves the weights from them. The log covers both steps.
        return qm::testing::consoleOutputOf([&] {
            EXPECT_TRUE(engine->updateMaterials());
            engine->prepareMaterials();
        });
    }
    // For use after build() and on a node whose material is a blend; the reference stays owned by
    // the engine scene.
    MaterialComposition& composition(const vessa_sdk::Node& node) {
        const auto* entry = engine->materialMap.find(node);
        EXPECT_TRUE(entry && entry->value);
        return *dynamic_cast<MaterialComposition*>(entry->value);
    }
    // Answers null for a node without an entry in the map, so a test can compare pointers without
    // checking first.
    const Material* material(const vessa_sdk::Node& node) {
        const auto* entry = engine->materialMap.find(node);
        return entry ? entry->value : nullptr;
    }
};

TEST_F(Blend, ConstantWeightsInBothMixings) {
    struct Case {
        const char* mixing;
        double first, second;
        float w1, w2, total;
        bool seeThrough;
    };
    // Opacities are given in percent and the expected weights as fractions. The see-through column
    // is true exactly where the total stays below 1.
    const Case cases[] = {
        {"unordered", 60, 60, 0.5f, 0.5f, 1, false},
        {"ordered", 60, 60, 0.6f, 0.24f, 0.84f, true},
        {"unordered", 30, 20, 0.3f, 0.2f, 0.5f, true},
        {"ordered", 100, 60, 1, 0, 1, false},
        // "ordered" is matched exactly.
        {"Ordered", 60, 60, 0.5f, 0.5f, 1, false},
    };
    // All cases are built in one scene, so each needs its own node names; the index into this list
    // matches the index into the cases.
    std::vector<vessa_sdk::Node> blends;
    for (const Case& c : cases) {
        const std::string name = "b" + std::to_string(blends.size());
        vessa_sdk::Node node = blend(name.c_str(), c.mixing);
        addElement(node, lambert((name + "l1").c_str()), c.first);
        addElement(node, lambert((name + "l2").c_str()), c.second);
        blends.push_back(node);
    }
    build();
    for (uint64 i = 0; i < blends.size(); ++i) {
        const Case& c = cases[i];
        const MaterialComposition& mix = composition(blends[i]);
        SCOPED_TRACE(std::to_string(i) + " " + c.mixing);
        ASSERT_EQ(mix.slotCount, 2u);
        EXPECT_FALSE(mix.hasDynamicWeights);
        // The resolved weight is the one after the mixing rule, unlike constantWeight, which holds
        // the bare product of the chain.
        EXPECT_FLOAT_EQ(mix.slots[0].resolvedWeight, c.w1);
        EXPECT_FLOAT_EQ(mix.slots[1].resolvedWeight, c.w2);
        EXPECT_FLOAT_EQ(mix.totalWeight, c.total);
        // The flag follows from the total: at 0.84 or 0.5 part of what lies behind shows through,
        // at 1 nothing does.
        EXPECT_EQ((mix.kindFlags & Material::kSeeThrough) != 0, c.seeThrough);
        EXPECT_TRUE(mix.isPrepared());
        EXPECT_EQ(mix.contributionCount, 2);
        EXPECT_EQ(mix.sides, Material::kFrontScatters);
        // The states lie back to back in blocks of 192 bytes: the blend's own block first, then
        // one for each leaf, so two leaves end at 3 * 192 = 576. A change to the size of the state
        // header or of a record can move these numbers.
        EXPECT_EQ(mix.slots[0].stateOffset, 192u);
        EXPECT_EQ(mix.slots[1].stateOffset, 384u);
        EXPECT_EQ(mix.shadingRecordSize, 576u);
        EXPECT_EQ(mix.smoothnessMin, 0);
        EXPECT_EQ(mix.smoothnessMax, 0);
    }
}

TEST_F(Blend, ChainsMultiplyTheOpacitiesOnTheWayToEachLeaf) {
    // Outer element 80 % of a nested blend at 50 %, whose element is 40 % of a leaf at 90 %;
    // the default 100 adds nothing and 99 takes 1 %.
    vessa_sdk::Node leaf = lambert("leaf");
    // The leaf's own opacity is a link of the chain as well, just like the opacity of a nested
    // blend and of each element.
    leaf.input("opacity").setReal(90);
    vessa_sdk::Node inner = blend("inner");
    inner.input("opacity").setReal(50);
    addElement(inner, leaf, 40);
    vessa_sdk::Node outer = blend("outer");
    addElement(outer, inner, 80);
    addElement(outer, lambert("full"), 100);
    addElement(outer, lambert("nearly"), 99);
    build();
    const MaterialComposition& mix = composition(outer);
    ASSERT_EQ(mix.slotCount, 3u);
    EXPECT_EQ(mix.slots[0].subMaterial, material(leaf));
    // The four links multiply to 0.8 * 0.5 * 0.4 * 0.9 = 0.144. This is the product before mixing;
    // the three slots together exceed 1, so their resolved weights would be smaller.
    EXPECT_FLOAT_EQ(mix.slots[0].constantWeight, 0.8f * 0.5f * 0.4f * 0.9f);
    EXPECT_FLOAT_EQ(mix.slots[1].constantWeight, 1);
    EXPECT_FLOAT_EQ(mix.slots[2].constantWeight, 0.99f);
    EXPECT_TRUE(mix.slots[0].isConstant);
}

TEST_F(Blend, ConnectedOpacitiesWeighEachHitAsFractions) {
    vessa_sdk::Node node = blend("b");
    // A connected opacity is read as a fraction, so 0.25 means a quarter, whereas the constant 50
    // of the second element is a percentage. The constant 100 given here is replaced by the
    // connection and must not enter the product.
    ASSERT_TRUE(connect(addElement(node, lambert("l1"), 100).input("opacity"), number(0.25)));
    addElement(node, lambert("l2"), 50);
    build();
    const MaterialComposition& mix = composition(node);
    EXPECT_TRUE(mix.hasDynamicWeights);
    // Preparing cannot know the total of weights that change from hit to hit, so the blend counts
    // as see-through.
    EXPECT_NE(mix.kindFlags & Material::kSeeThrough, 0u);
    EXPECT_FALSE(mix.slots[0].isConstant);
    HitBench bench(mix);
    ScriptedRandom random({{0.5f, 0.5f}});
    ASSERT_TRUE(bench.setUp(float3(0, 0, 1), random));
    const auto& weights = bench.state().record<MaterialComposition::HitRecord>().weights;
    EXPECT_FLOAT_EQ(weights[0], 0.25f);
    EXPECT_FLOAT_EQ(weights[1], 0.5f);
    EXPECT_FLOAT_EQ(bench.state().opacity, 0.75f);
    // Each leaf's state carries that leaf's weight as its opacity, while the blend's state carries
    // the total, 0.25 + 0.5.
    EXPECT_FLOAT_EQ(bench.state().stateAt(mix.slots[1].stateOffset).opacity, 0.5f);
    float tint[8];
    // Asking for the opacity without a shading state has to agree with what the set-up stored for
    // the same hit.
    EXPECT_FLOAT_EQ(mix.opacity(tint, bench.ctx), 0.75f);
}

TEST_F(Blend, ADrawPastTheTotalWeightSamplesNothing) {
    vessa_sdk::Node node = blend("b");
    addElement(node, lambert("l"), 50);
    build();
    const MaterialComposition& mix = composition(node);
    HitBench bench(mix);
    // The pair drives the leaf's direction and the single numbers pick the slot. The first pick
    // sits exactly on the total of 0.5, the second just below it.
    ScriptedRandom random({{0.36f, 0.25f}}, {0.5f, 0.49f});
    ASSERT_TRUE(bench.setUp(float3(0, 0, 1), random));
    EXPECT_FLOAT_EQ(bench.state().opacity, 0.5f);
    BsdfSample out;
    mix.sample(out, random, bench.state());
    // A slot is picked when the running sum exceeds the draw; 0.5 does not exceed 0.5, so no leaf
    // answers and the density stays zero.
    EXPECT_EQ(out.pdf, 0);
    mix.sample(out, random, bench.state());
    // The pair's 0.36 is the squared sine, so the cosine is sqrt(1 - 0.36) = 0.8 and the leaf's
    // density 0.8 / pi, halved by the weight.
    EXPECT_NEAR(out.pdf, 0.5 * 0.8 / M_PI, 1e-6) << "the leaf's pdf times its weight";
    // The sample names the state of the leaf that answered, not the blend's.
    EXPECT_EQ(out.state, &bench.state().stateAt(192));
}

TEST_F(Blend, AMixReflectsTheWeightedSumOfItsLeaves) {
    const math::Rgba c1(0.9, 0.2, 0.1, 1), c2(0.1, 0.5, 0.8, 1);
    vessa_sdk::Node node = blend("b");
    // The opacities add up to exactly 1, so no division changes them and the closed form can use
    // 0.3 and 0.7 directly.
    addElement(node, lambert("l1", c1), 30);
    addElement(node, lambert("l2", c2), 70);
    build();
    const MaterialComposition& mix = composition(node);
    HitBench bench(mix, 1234);
    float r1[8], r2[8];
    // The expected spectra are taken at the bench's own wavelengths, since a leaf's record holds
    // its reflectance at just those eight.
    reflectanceFromRgb(r1, math::Vec3f(0.9f, 0.2f, 0.1f), *bench.wavelengths);
    reflectanceFromRgb(r2, math::Vec3f(0.1f, 0.5f, 0.8f), *bench.wavelengths);
    double expected[8];
    for (int k = 0; k < 8; ++k) expected[k] = 0.3 * r1[k] + 0.7 * r2[k];
    const float3 wo = float3::normalized(float3(0.4f, 0.2f, 1));
    // Three views of the same mix: the sampled light against the closed form, evaluation against
    // sampling, and the exchange of the two directions. An error in how a weight enters value and
    // density would upset at least one of them.
    testing::expectReflects(bench, wo, expected, 1000000, 41);
    testing::expectEvaluateMatchesSample(bench, wo, 10000, 43);
    testing::expectReciprocal(bench, 100, 47);

    float albedo[8];
    ScriptedRandom random({{0.5f, 0.5f}});
    // The albedo is read from the leaves' records, so the hit is set up afresh with a known view
    // after the runs above.
    ASSERT_TRUE(bench.setUp(wo, random));
    ASSERT_TRUE(mix.albedo(albedo, bench.state()));
    for (int k = 0; k < 8; ++k) EXPECT_NEAR(albedo[k], expected[k], 1e-6);
}

TEST_F(Blend, MessagesNameTheNodesAndLeaveThemOut) {
    vessa_sdk::Node node = blend("b");
    // The SDK refuses a node input that names its own node; a smart material can still lead
    // back to it.
    vessa_sdk::Node back = create("testSmart", "back");
    // The target is a node name, looked up when the blend is read, so this closes the circle b,
    // back, b.
    back.input("target").setString("b");
    addElement(node, back);
    // This node has no material that a blend can hold, so the element is skipped while the ones
    // after it are still read.
    addElement(node, create("testColour", "colour"));
    vessa_sdk::Node lost = create("testSmart", "lost");
    lost.input("target").setString("nowhere");
    addElement(node, lost);
    vessa_sdk::Node smart = create("testSmart", "smart");
    smart.input("target").setString("inside");
    // The only element that survives; its 50 % must carry through the smart material to the leaf
    // it leads to.
    addElement(node, smart, 50);
    lambert("inside");
    const std::string log = build();
    EXPECT_NE(log.find("cannot assign 'b' to itself."), std::string::npos) << log;
    EXPECT_NE(log.find("skipping unsupported 'colour' in blend 'b'."), std::string::npos) << log;
    EXPECT_NE(log.find("internal outNode not found for smart node 'lost'."), std::string::npos)
        << log;
    const MaterialComposition& mix = composition(node);
    // The three refused elements take up no slot, so the surviving leaf comes first.
    ASSERT_EQ(mix.slotCount, 1u) << "the smart material's generated node";
    EXPECT_EQ(mix.slots[0].subMaterial, material(sdk.findNode("inside")));
    EXPECT_FLOAT_EQ(mix.slots[0].constantWeight, 0.5f);
}

// The factory hands a smart material's node to the material of the blend it generated; the
// blend still reads its elements from its own node.
TEST_F(Blend, ABlendASmartMaterialGeneratedKeepsItsLeaves) {
    vessa_sdk::Node generated = blend("generated");
    addElement(generated, lambert("inside"), 40);
    vessa_sdk::Node smart = create("testSmart", "smart");
    smart.input("target").setString("generated");
    build();
    const MaterialComposition& mix = composition(generated);
    // One material serves both nodes: it reports the smart node as its own and is found under
    // either. Reading the elements from that node would find none, hence the check of the leaf and
    // its 0.4.
    EXPECT_EQ(mix.node, smart);
    EXPECT_EQ(material(smart), &mix);
    ASSERT_EQ(mix.slotCount, 1u);
    EXPECT_FLOAT_EQ(mix.totalWeight, 0.4f);
}

// A cycle that avoids the top node ended only when the stack overflowed. The SDK refuses node
// inputs that close a circle, so smart materials close them here, as a scene can.
TEST_F(Blend, CyclesBelowTheTopEndAtTheRepeatedNode) {
    // The walk from A goes through B and C to toB and back to B, where it must stop; A itself is
    // never met twice. The pair S1 and S2 forms a second circle made of smart materials alone.
    vessa_sdk::Node a = blend("A"), b = blend("B"), c = blend("C");
    vessa_sdk::Node toB = create("testSmart", "toB");
    toB.input("target").setString("B");
    addElement(a, b);
    addElement(b, c);
    addElement(c, toB);
    addElement(c, lambert("leaf"));
    vessa_sdk::Node s1 = create("testSmart", "S1"), s2 = create("testSmart", "S2");
    s1.input("target").setString("S2");
    s2.input("target").setString("S1");
    addElement(a, s1);
    const std::string log = build();
    EXPECT_NE(log.find("cannot assign 'B' to itself."), std::string::npos) << log;
    EXPECT_NE(log.find("cannot assign 'S1' to itself."), std::string::npos) << log;
    const MaterialComposition& mix = composition(a);
    // Refusing the repeated node ends only that branch: the leaf after it in C is still reached,
    // and the pure smart circle adds no slot.
    ASSERT_EQ(mix.slotCount, 1u);
    EXPECT_EQ(mix.slots[0].subMaterial, material(sdk.findNode("leaf")));
}

// The per-hit record holds seven weights: an eighth leaf was written past it.
TEST_F(Blend, LeavesPastTheSeventhAreIgnoredWithOneWarning) {
    vessa_sdk::Node node = blend("many");
    for (int i = 0; i < 9; ++i) addElement(node, lambert(("l" + std::to_string(i)).c_str()), 10);
    const std::string log = build();
    const std::string warning = "blend 'many' has more than 7 materials; the rest are ignored.";
    EXPECT_NE(log.find(warning), std::string::npos) << log;
    // The first and last occurrence coincide, so the warning came once although two leaves were
    // dropped.
    EXPECT_EQ(log.find(warning), log.rfind(warning)) << log;
    const MaterialComposition& mix = composition(node);
    ASSERT_EQ(mix.slotCount, 7u);
    EXPECT_EQ(mix.slots[6].subMaterial, material(sdk.findNode("l6")));
    HitBench bench(mix);
    // After six leaves the running sum is about 0.6 and after the seventh 0.7, so a draw of 0.69
    // lands in the last slot. The dropped leaves add nothing to the total.
    ScriptedRandom random({{0.5f, 0.5f}}, {0.69f});
    ASSERT_TRUE(bench.setUp(float3(0, 0, 1), random));
    EXPECT_FLOAT_EQ(bench.state().opacity, 0.7f);
    BsdfSample out;
    mix.sample(out, random, bench.state());
    EXPECT_EQ(out.state, &bench.state().stateAt(mix.slots[6].stateOffset));
}

// A blend reached many times over, without a cycle, would be walked once per way to it.
TEST_F(Blend, AGraphThatBranchesIntoItselfIsWalkedWithinBounds) {
    // Two elements per level double the ways down: the top blend has 2^40 of them, about 10^12, to
    // a single leaf. The walk therefore has to stop once the slots are full instead of counting
    // what is left over.
    vessa_sdk::Node below = lambert("bottom");
    for (int level = 0; level < 40; ++level) {
        vessa_sdk::Node above = blend(("level" + std::to_string(level)).c_str());
        addElement(above, below);
        addElement(above, below);
        below = above;
    }
    const std::string log = build();
    EXPECT_NE(log.find("blend 'level39' has more than 7 materials"), std::string::npos);
    // The repeated leaf fills all seven slots: reaching a material twice by separate ways is no
    // cycle and is not merged.
    EXPECT_EQ(composition(below).slotCount, 7u);
}

TEST_F(Blend, NaNOpacitiesWeighNothing) {
    vessa_sdk::Node node = blend("b");
    // NaN enters once through the element and once through the leaf's own opacity, because both
    // are links of the chain. If it survived, the product, the total and each later running sum
    // would be NaN too.
    addElement(node, lambert("l1"), std::numeric_limits<double>::quiet_NaN());
    vessa_sdk::Node leaf = lambert("l2");
    leaf.input("opacity").setReal(std::numeric_limits<double>::quiet_NaN());
    addElement(node, leaf);
    addElement(node, lambert("l3"), 40);
    build();
    const MaterialComposition& mix = composition(node);
    ASSERT_EQ(mix.slotCount, 3u);
    EXPECT_EQ(mix.slots[0].constantWeight, 0);
    EXPECT_EQ(mix.slots[1].constantWeight, 0);
    EXPECT_FLOAT_EQ(mix.totalWeight, 0.4f);
    HitBench bench(mix);
    // The first two running sums are 0, which does not exceed 0.1, so the draw passes over both
    // empty slots to the third at 0.4.
    ScriptedRandom random({{0.5f, 0.5f}}, {0.1f});
    ASSERT_TRUE(bench.setUp(float3(0, 0, 1), random));
    for (uint32 i = 0; i < 3; ++i)
        EXPECT_FALSE(std::isnan(bench.state().record<MaterialComposition::HitRecord>().weights[i]));
    BsdfSample out;
    mix.sample(out, random, bench.state());
    EXPECT_EQ(out.state, &bench.state().stateAt(mix.slots[2].stateOffset));
}

TEST_F(Blend, ShadowsPassTheUncoveredPart) {
    vessa_sdk::Node node = blend("b");
    addElement(node, lambert("l"), 30);
    build();
    // A shadow ray passes what the leaf leaves uncovered: 1 - 0.3 = 0.7.
    testing::expectShadowPasses(composition(node), 0.7f);
}

TEST_F(Blend, TheOldSolversListModeIsRefused) {
    vessa_sdk::Node node = blend("b");
    addElement(node, lambert("l"));
    build();
    const MaterialComposition& mix = composition(node);
    HitBench bench(mix);
    ScriptedRandom random({{0.5f, 0.5f}});
    ASSERT_TRUE(bench.setUp(float3(0, 0, 1), random));
    // The record of failed assertions is shared state, so it is cleared before the refused calls
    // and again after the report; otherwise they would count in other tests.
    resetAssertions();
    BsdfSampleOld list;
    list.listMode = true;
    list.sampler = &random;
    mix.sampleOld(list, bench.state());
    MaterialEvaluateOld evaluated;
    evaluated.listMode = true;
    mix.evaluateOld(evaluated, double3(0, 0, 1), double3(0, 0, 1), bench.state());
    // In list mode neither call may add an entry, although the leaf could answer this hit.
    EXPECT_EQ(list.count + evaluated.count, 0u);
    mix.sampleOld(list, bench.state());
    const std::string log = qm::testing::consoleOutputOf([] { EXPECT_TRUE(reportAssertions()); });
    EXPECT_NE(log.find("unknown error"), std::string::npos) << log;
    resetAssertions();

    // Without the mode the leaf answers, its densities scaled by its weight (here 1).
    list.listMode = false;
    // As a squared sine, 0.36 gives a cosine of 0.8. The element's default opacity is 100, so the
    // density is the leaf's 0.8 / pi unscaled.
    list.random[0] = 0.36;
    mix.sampleOld(list, bench.state());
    ASSERT_EQ(list.count, 1u);
    EXPECT_NEAR(list.entry.forwardPdf, 0.8 / M_PI, 1e-12);
    evaluated.listMode = false;
    mix.evaluateOld(evaluated, double3(0, 0, 1), double3(0, 0, 1), bench.state());
    ASSERT_EQ(evaluated.count, 1u);
    // Light along the normal has cosine 1, hence 1 / pi.
    EXPECT_NEAR(evaluated.entries[0].forwardPdf, 1 / M_PI, 1e-7);
}

TEST_F(Blend, AnUnpreparedBlendDoesNotShade) {
    vessa_sdk::Node node = blend("b");
    addElement(node, lambert("l"));
    build();
    MaterialComposition& mix = composition(node);
    // Reading the node again withdraws the prepared flag, because the new slots have no resolved
    // weights yet.
    mix.update(node, &engine->materialMap);
    EXPECT_FALSE(mix.isPrepared());
    mix.prepare();
    HitBench bench(mix);
    // The flag is withdrawn once more after the bench exists, so the refusal has to come from the
    // set-up of the hit itself.
    mix.update(node, &engine->materialMap);
    ScriptedRandom random({{0.5f, 0.5f}});
    EXPECT_FALSE(bench.setUp(float3(0, 0, 1), random));
}

// Render threads share the materials: each shades its own hits in its own state and context and
// gets what one thread alone gets.
struct BlendConcurrency : Blend {};

TEST_F(BlendConcurrency, ThreadsShadeOneBlendAlike) {
    vessa_sdk::Node node = blend("b");
    // A connected opacity makes the weights dynamic, so each thread evaluates the input at its own
    // hits instead of reading weights fixed by prepare.
    ASSERT_TRUE(connect(addElement(node, lambert("l1"), 100).input("opacity"), number(0.3)));
    addElement(node, lambert("l2", {0.1, 0.7, 0.2, 1}), 60);
    build();
    const MaterialComposition& mix = composition(node);
    const auto shadeAll = [&](std::vector<float>& out) {
        HitBench bench(mix);
        // Each run starts from the same seed and draws from its own generator, so equal code paths
        // give bit-identical numbers.
        StandardRandomManager random = testing::seededRandom(5);
        for (int i = 0; i < 2000; ++i) {
            const float3 wo = testing::polarDirection(0.01 * (i % 100), 0.37 * i);
            // A refused hit adds nothing, so a difference in which hits are accepted also shows,
            // as lists that differ.
            if (!bench.setUp(wo, random)) continue;
            BsdfSample sample;
            mix.sample(sample, random, bench.state());
            double value[8];
            bench.valueTimesCosine(value, float3(0, 0.6f, 0.8f));
            out.push_back(sample.pdf);
            out.push_back(float(value[3]));
        }
    };
    std::vector<float> alone;
    shadeAll(alone);
    // Sized before the threads start, because each thread holds a reference to its element and the
    // list must not grow meanwhile.
    std::vector<std::vector<float>> results(4);
    std::vector<std::thread> threads;
    for (std::vector<float>& result : results) threads.emplace_back([&] { shadeAll(result); });
    // The results are read only after every thread has been joined.
    for (std::thread& thread : threads) thread.join();
    for (const std::vector<float>& result : results) EXPECT_EQ(result, alone);
}

}  // namespace
}  // namespace qm::vessa
