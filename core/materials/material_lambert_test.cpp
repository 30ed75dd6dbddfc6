// The ideal diffuse reflector: its directions against cos / pi, the white furnace, reciprocity
// and evaluate's agreement with sample through the shared BSDF checks; then its edge cases in
// both precisions and the colour it reads.
#include "core/materials/material_lambert.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/testing/bsdf_test_support.h"
#include "core/testing/material_scene_test_support.h"

namespace qm::vessa {
namespace {

using testing::HitBench;
using testing::ScriptedRandom;

constexpr int kDraws = 1000000;

struct Lambert : testing::MaterialSceneFixture {
    // A prepared Lambert of the colour.
    std::unique_ptr<MaterialLambert> lambert(const math::Rgba& colour) {
        vessa_sdk::Node node = create("lambert", nullptr);
        node.input("reflectance").setRgba(colour);
        auto material = std::make_unique<MaterialLambert>(node);
        // Until prepare() runs the colour is still black, as the test of the colour's source
        // checks, so a material handed out without it would reflect nothing.
        material->prepare();
        return material;
    }
};

TEST_F(Lambert, SampledDirectionsFollowCosineOverPi) {
    const auto material = lambert(math::Rgba(0.5, 0.5, 0.5, 1));
    HitBench bench(*material);
    testing::expectSamplesFollow(
        bench, float3::normalized(float3(0.2f, -0.4f, 1)),
        [](const float3& d) { return std::max(0.0f, d.z) / M_PI; }, 10, 20, kDraws, 17,
        VESSA_MATERIALS_TESTDATA);
}

TEST_F(Lambert, WhiteFurnaceReflectsEverything) {
    const auto material = lambert(math::Rgba(1, 1, 1, 1));
    HitBench bench(*material);
    // The lobe is rho / pi and the density cos / pi, so a sample weighs rho * (cos / pi) / (cos /
    // pi) = rho; with rho = 1 the eight wavelengths must return 1 from this slanted view too.
    const double one[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    testing::expectReflects(bench, float3::normalized(float3(1, 1, 1)), one, kDraws, 23);
}

TEST_F(Lambert, ColouredFurnaceReflectsItsReflectance) {
    const auto material = lambert(math::Rgba(0.9, 0.3, 0.1, 1));
    HitBench bench(*material, 77);
    float reflectance[8];
    // The furnace returns a spectrum, so 0.9, 0.3, 0.1 is first converted at the bench's own
    // wavelengths; other wavelengths could give other expected values.
    reflectanceFromRgb(reflectance, math::Vec3f(0.9f, 0.3f, 0.1f), *bench.wavelengths);
    double expected[8];
    for (int k = 0; k < 8; ++k) expected[k] = reflectance[k];
    testing::expectReflects(bench, float3(0, 0, 1), expected, kDraws, 29);
}

TEST_F(Lambert, IsReciprocalAndEvaluatesWhatItSamples) {
    const auto material = lambert(math::Rgba(0.7, 0.2, 0.4, 1));
    HitBench bench(*material);
    testing::expectReciprocal(bench, 200, 31);
    testing::expectEvaluateMatchesSample(bench, float3::normalized(float3(-0.3f, 0.5f, 0.8f)),
                                         10000, 37);
}

TEST_F(Lambert, SampleEdgesAndDirectionsBelowTheSurface) {
    const auto material = lambert(math::Rgba(0.5, 0.5, 0.5, 1));
    HitBench bench(*material);
    // Each sample takes one pair, and z = sqrt(1 - u1): the first pair gives z = 0, the second z =
    // 1. Set-up must draw no pair for a constant colour, or the two samples would see the wrong
    // ones.
    ScriptedRandom random({{1, 0.3f}, {0, 0.7f}});
    ASSERT_TRUE(bench.setUp(float3(0, 0, 1), random));
    BsdfSample out;
    // A stale density, so the zero checked next must have been written by sample() and not left
    // over.
    out.pdf = 5;
    material->sample(out, random, bench.state());
    EXPECT_EQ(out.pdf, 0) << "u1 = 1 lies on the horizon";
    material->sample(out, random, bench.state());
    EXPECT_NEAR(out.pdf, 1 / M_PI, 1e-7);
    EXPECT_NEAR(out.direction.z, 1, 1e-7);
    EXPECT_EQ(out.continuation, nullptr);
    EXPECT_EQ(out.smoothness, 0);
    EXPECT_EQ(out.lobe, 255);
    EXPECT_EQ(out.state, &bench.state());

    // Below the surface nothing is added, even when the back is said to scatter; nor for a
    // direction whose side differs from the geometric normal's.
    material->sides |= Material::kBackScatters;
    MaterialEvaluate list;
    material->evaluate(list, bench.state(), float3::normalized(float3(1, 0, -1)),
                       bench.geometricNormal);
    material->evaluate(list, bench.state(), float3(0, 0, 1), float3(0, 0, -1));
    // evaluate() appends to the list, so this one count covers both refused directions, and the
    // accepted one that follows lands in entry 0.
    EXPECT_EQ(list.numContributions, 0u);
    // Normalised, this direction has a cosine of 1 and a density of 1 / pi; its raw z would give 3
    // / pi.
    material->evaluate(list, bench.state(), float3(0, 0, 3), bench.geometricNormal);
    ASSERT_EQ(list.numContributions, 1u);
    EXPECT_NEAR(list.entries[0].pdf, 1 / M_PI, 1e-7) << "wi need not be a unit vector";

    MaterialEvaluateOld oldList;
    material->evaluateOld(oldList, double3(1, 0, -1), wide(bench.geometricNormal), bench.state());
    EXPECT_EQ(oldList.count, 0u);
}

TEST_F(Lambert, ReflectanceIsClampedPerWavelengthAfterTheSpectralConversion) {
    const auto material = lambert(math::Rgba(2, -1, 0.5, 1));
    HitBench bench(*material, 4000);
    ScriptedRandom random({{0.5f, 0.5f}});
    ASSERT_TRUE(bench.setUp(float3(0, 0, 1), random));
    const float(&stored)[8] = bench.state().record<MaterialLambert::HitRecord>().reflectance;
    float expected[8];
    // The out-of-range colour goes into the conversion as it is. A material that clamped it to (1,
    // 0, 0.5) beforehand would convert another colour, and equality with this spectrum is there to
    // catch that.
    reflectanceFromRgb(expected, math::Vec3f(2, -1, 0.5f), *bench.wavelengths);
    float albedo[8];
    ASSERT_TRUE(material->albedo(albedo, bench.state()));
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(stored[k], expected[k]) << k;
        EXPECT_GE(stored[k], 0);
        EXPECT_LE(stored[k], 1);
        EXPECT_EQ(albedo[k], stored[k]);
    }
}

TEST_F(Lambert, ReadsItsColourFromTheNodeOrTheConnectionAtTheHit) {
    vessa_sdk::Node node = create("lambert", "m");
    node.input("reflectance").setRgba(math::Rgba(0.2, 0.4, 0.6, 1));
    MaterialLambert material(node);
    EXPECT_EQ(material.colour, math::Vec3f(0, 0, 0)) << "until prepared";
    EXPECT_EQ(material.smoothnessMin, 0);
    EXPECT_EQ(material.smoothnessMax, 0);
    EXPECT_EQ(material.sides, Material::kFrontScatters);
    EXPECT_EQ(material.contributionCount, 1);
    EXPECT_EQ(material.shadingRecordSize, 192u);
    material.prepare();
    EXPECT_TRUE(material.isPrepared());
    EXPECT_EQ(material.colour, math::Vec3f(0.2f, 0.4f, 0.6f));
    // update() replaces the colour that was just prepared with the fallback, so the node's own
    // value does not survive an update without another prepare().
    EXPECT_TRUE(material.update(node, math::Vec3f(0.5f, 0.5f, 0.5f)));
    EXPECT_EQ(material.colour, math::Vec3f(0.5f, 0.5f, 0.5f)) << "the fallback until prepared";

    // A connected reflectance is evaluated at each hit.
    ASSERT_TRUE(connect(node.input("reflectance"), create("testColour", "c").output("outColor")));
    material.update(node, math::Vec3f(0, 0, 0));
    material.prepare();
    HitBench bench(material);
    ScriptedRandom random({{0.5f, 0.5f}});
    // The answer is set after prepare() and before the hit is set up, so green in the record shows
    // that the connection is read per hit.
    testing::testNodeAnswers().colour = math::Rgba(0, 1, 0, 1);
    ASSERT_TRUE(bench.setUp(float3(0, 0, 1), random));
    float green[8];
    reflectanceFromRgb(green, math::Vec3f(0, 1, 0), *bench.wavelengths);
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(bench.state().record<MaterialLambert::HitRecord>().reflectance[k], green[k]);

    // A built-in Lambert has no node and keeps the colour it is given.
    MaterialLambert builtIn{vessa_sdk::Node()};
    builtIn.update(vessa_sdk::Node(), math::Vec3f(0.5f, 0.5f, 0.5f));
    builtIn.prepare();
    EXPECT_EQ(builtIn.colour, math::Vec3f(0.5f, 0.5f, 0.5f));
    EXPECT_EQ(builtIn.uvChannel, -1);
}

TEST_F(Lambert, TheDeveloperSolverSamplesAndEvaluatesInDoublePrecision) {
    const auto material = lambert(math::Rgba(0.5, 0.5, 0.5, 1));
    HitBench bench(*material);
    ScriptedRandom random({{0.5f, 0.5f}});
    ASSERT_TRUE(bench.setUp(float3::normalized(float3(0.6f, 0, 0.8f)), random));
    const float(&reflectance)[8] = bench.state().record<MaterialLambert::HitRecord>().reflectance;

    BsdfSampleOld list;
    // sqrt(0.36) = 0.6 is the distance from the normal and sqrt(1 - 0.36) = 0.8 the cosine; the
    // second number, 0.5, turns the direction by pi, to x = -0.6.
    list.random[0] = 0.36;
    list.random[1] = 0.5;
    material->sampleOld(list, bench.state());
    ASSERT_EQ(list.count, 1u);
    EXPECT_NEAR(list.entry.forwardPdf, 0.8 / M_PI, 1e-15);
    // The reverse density takes the cosine of the viewing direction, 0.8 here as well. That
    // direction was given in floats, hence the wider tolerance than for the forward density, made
    // in doubles.
    EXPECT_NEAR(list.entry.reversePdf, 0.8 / M_PI, 1e-7);
    EXPECT_NEAR(list.entry.direction.x, -0.6, 1e-15);  // half a turn
    EXPECT_EQ(list.entry.state, &bench.state());
    EXPECT_EQ(list.entry.value[3], reflectance[3]);
    EXPECT_EQ(list.entry.weight[5], reflectance[5]);
    material->sampleOld(list, bench.state());
    EXPECT_EQ(list.count, 1u) << "the list holds one entry";

    BsdfSampleOld horizon;
    horizon.random[0] = 1;
    material->sampleOld(horizon, bench.state());
    EXPECT_EQ(horizon.count, 0u);

    MaterialEvaluateOld evaluated;
    material->evaluateOld(evaluated, double3(0, 0.6, 0.8), wide(bench.geometricNormal),
                          bench.state());
    ASSERT_EQ(evaluated.count, 1u);
    EXPECT_NEAR(evaluated.entries[0].forwardPdf, 0.8 / M_PI, 1e-7);
    EXPECT_NEAR(evaluated.entries[0].reversePdf, 0.8 / M_PI, 1e-7);
    EXPECT_EQ(evaluated.entries[0].tag, 0u);
    EXPECT_EQ(evaluated.entries[0].value[0], reflectance[0]);

    // The cosine sampler alone neither sets a state nor counts.
    BsdfSampleOld::Entry entry{};
    const float spectrum[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // The viewing cosine of 0.5 alone sets the reverse density, 0.5 / pi, and the spectrum comes
    // back unscaled as the weight, because the cosine and pi cancel between lobe and density.
    ASSERT_TRUE(sampleCosineOld(entry, double3(0, 0, 0.5), spectrum, 0, 0));
    EXPECT_EQ(entry.state, nullptr);
    EXPECT_EQ(entry.reversePdf, 0.5 * 0.3183098861837907);
    EXPECT_EQ(entry.weight[7], 8);
    EXPECT_FALSE(sampleCosineOld(entry, double3(0, 0, 1), spectrum, 1, 0));
}

TEST_F(Lambert, AStateWithoutWavelengthsIsNotShaded) {
    const auto material = lambert(math::Rgba(0.5, 0.5, 0.5, 1));
    HitBench bench(*material);
    // There is nothing to convert the colour at, so set-up has to report failure rather than leave
    // a record without a reflectance.
    bench.wavelengths = nullptr;
    ScriptedRandom random({{0.5f, 0.5f}});
    EXPECT_FALSE(bench.setUp(float3(0, 0, 1), random));
}

}  // namespace
}  // namespace qm::vessa
