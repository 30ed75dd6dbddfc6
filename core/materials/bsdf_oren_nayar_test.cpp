// The rough diffuse lobe: "gd" to sigma^2, the Lambertian lobe at sigma^2 = 0, the factor against
// its closed form, a white furnace that never gains energy, reciprocity, the sampler's directions
// by chi-square, and the double-precision forms against the single-precision ones.
#include "core/materials/bsdf_oren_nayar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/materials/material_lambert.h"
#include "core/testing/bsdf_test_support.h"
#include "core/testing/material_scene_test_support.h"

namespace qm::vessa {
namespace {

struct OrenNayar : testing::MaterialSceneFixture {
    vessa_sdk::Node node(double gd, const math::Rgba& colour = math::Rgba(1, 1, 1, 1)) {
        vessa_sdk::Node made = create("orenNayar", nullptr);
        made.input("gd").setReal(gd);
        made.input("reflectance").setRgba(colour);
        return made;
    }
    // The lobe of the node set up at a hit seen from the local direction wo.
    void setUp(const vessa_sdk::Node& from, const float3& wo) {
        lobe.setupFromNode(from);
        setUp(wo);
    }
    void setUp(const float3& wo) {
        ShadingState& s = state();
        s.spectral = &testing::builtWavelengthSets()[0];
        s.ctx = &ctx;
        s.woLocal = wo;
        lobe.setup(&record(), s, ior, nullptr, 0, false);
    }
    ShadingState& state() { return block.state(); }
    OrenNayarRecord& record() { return state().record<OrenNayarRecord>(); }

    BsdfOrenNayar lobe;
    PathEvalCtx ctx;
    float ior[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    testing::StateBlock block{ShadingState::kHeaderSize + BsdfOrenNayar::kRecordSize};
};

// "gd" is a percentage s and sigma^2 = 4 s^3; a file's NaN or negative value is a smooth lobe,
// and one above 100 the roughest.
TEST_F(OrenNayar, GdBecomesSigmaSquared) {
    struct Row {
        double gd, sigma2;
    };
    for (const Row& row :
         {Row{100, 4}, Row{0, 0}, Row{50, 0.5}, Row{25, 0.0625},
          Row{std::numeric_limits<double>::quiet_NaN(), 0}, Row{-20, 0}, Row{150, 4}}) {
        EXPECT_TRUE(lobe.setupFromNode(node(row.gd)));
        EXPECT_NEAR(lobe.sigma2, row.sigma2, 1e-12) << row.gd;
    }
}

TEST_F(OrenNayar, ZeroRoughnessIsLambertExactly) {
    const math::Rgba colour(0.7, 0.3, 0.5, 1);
    vessa_sdk::Node lambertNode = create("lambert", nullptr);
    lambertNode.input("reflectance").setRgba(colour);
    MaterialLambert lambert(lambertNode);
    lambert.prepare();
    testing::HitBench bench(lambert);
    StandardRandomManager random = testing::seededRandom(3);
    const float3 wo = float3::normalized(float3(0.3f, -0.2f, 0.9f));
    ASSERT_TRUE(bench.setUp(wo, random));
    setUp(node(0, colour), wo);
    for (int i = 0; i < 200; ++i) {
        const math::Vec2f u = random.random2Float();
        const float3 wi = testing::polarDirection(std::acos(0.02 + 0.98 * u.x), 2 * M_PI * u.y);
        MaterialEvaluate list;
        lambert.evaluate(list, bench.state(), wi, bench.geometricNormal);
        ASSERT_EQ(list.numContributions, 1u);
        BsdfValue value;
        lobe.evaluate(value, record(), wi);
        EXPECT_FLOAT_EQ(value.pdf, list.entries[0].pdf) << i;
        for (int k = 0; k < 8; ++k) EXPECT_EQ(value.value[k], list.entries[0].weights[k]) << i;
    }
}

// wi at 60 degrees and wo at 30 in one plane: A + B sin 60 tan 30 = A + B / 2; mirrored in
// azimuth, A alone.
TEST_F(OrenNayar, FactorFollowsTheModel) {
    const float sigma2 = 1;
    const double a = 1 - 0.5 / 1.33, b = 0.45 / 1.09;
    const float3 wi = testing::polarDirection(M_PI / 3, 0.4);
    const float3 sameSide = testing::polarDirection(M_PI / 6, 0.4);
    const float3 mirrored = testing::polarDirection(M_PI / 6, 0.4 + M_PI);
    EXPECT_NEAR(orenNayarFactor(wi, sameSide, sigma2), a + b / 2, 1e-6);
    EXPECT_NEAR(orenNayarFactor(wi, mirrored, sigma2), a, 1e-7);
    EXPECT_NEAR(orenNayarFactor(wide(wi), wide(mirrored), 1.0), a, 1e-12);
    // At right angles in azimuth, and along the normal, there is no B term either.
    EXPECT_NEAR(orenNayarFactor(wi, testing::polarDirection(M_PI / 6, 0.4 + M_PI / 2), sigma2), a,
                1e-6);
    EXPECT_NEAR(orenNayarFactor(float3(0, 0, 1), wi, sigma2), a, 1e-7);
    EXPECT_EQ(orenNayarFactor(wi, sameSide, 5e-7f), 1) << "below 1e-6 the lobe is Lambert";

    setUp(node(100), mirrored);
    BsdfValue value;
    lobe.evaluate(value, record(), wi);
    for (int k = 0; k < 8; ++k)
        EXPECT_NEAR(value.value[k], (1 - 2 / 4.33) * record().colour[k], 1e-6);
}

// The light a white lobe reflects under a white dome, by the midpoint rule over the hemisphere
// (error about 1e-5, below the 1e-4 margin), never exceeds what arrives; the sampler's mean
// weight, a 10^5-draw estimate, agrees with it within 4 standard deviations plus that error (seen
// straight down the weights do not vary). The model's qualitative form gains up to 1.5 % at
// grazing views of a nearly smooth lobe (beyond about 74 degrees at sigma 0.2), so the views stop
// at 69 degrees.
TEST_F(OrenNayar, WhiteFurnaceNeverGainsAndSamplingAgrees) {
    for (const double sigma : {0.2, 0.5, 1.0})
        for (const double viewTheta : {0.0, 0.6, 1.2}) {
            lobe.setupFromNode(node(100 * std::cbrt(sigma * sigma / 4)));
            ASSERT_NEAR(lobe.sigma2, sigma * sigma, 1e-6);
            setUp(testing::polarDirection(viewTheta, 0.3));
            constexpr int kTheta = 256, kPhi = 256;
            double reflected = 0;
            for (int t = 0; t < kTheta; ++t)
                for (int p = 0; p < kPhi; ++p) {
                    const double theta = (t + 0.5) * (M_PI / 2) / kTheta;
                    const double phi = (p + 0.5) * 2 * M_PI / kPhi;
                    BsdfValue value;
                    lobe.evaluate(value, record(), testing::polarDirection(theta, phi));
                    reflected += value.pdf * value.value[0] * std::sin(theta) *
                                 (M_PI / 2 / kTheta) * (2 * M_PI / kPhi);
                }
            EXPECT_LE(reflected, 1 + 1e-4) << sigma << " " << viewTheta;
            EXPECT_GT(reflected, 0.5) << sigma << " " << viewTheta;

            StandardRandomManager random = testing::seededRandom(11);
            const testing::Estimate sampled = testing::estimateOf(100000, [&](double(&v)[8]) {
                BsdfDraw out;
                const bool drawn = lobe.sample(out, record(), random.sample2DFloat());
                for (int k = 0; k < 8; ++k) v[k] = drawn ? out.weight[k] : 0;
            });
            EXPECT_NEAR(sampled.mean[0] / record().colour[0], reflected,
                        4 * sampled.sigma[0] / record().colour[0] + 2e-5)
                << sigma << " " << viewTheta;
        }
}

TEST_F(OrenNayar, IsReciprocal) {
    lobe.setupFromNode(node(60));
    StandardRandomManager random = testing::seededRandom(5);
    for (int i = 0; i < 300; ++i) {
        const math::Vec2f u = random.random2Float(), v = random.random2Float();
        const float3 a = testing::polarDirection(std::acos(0.02 + 0.98 * u.x), 2 * M_PI * u.y);
        const float3 b = testing::polarDirection(std::acos(0.02 + 0.98 * v.x), 2 * M_PI * v.y);
        BsdfValue ab, ba;
        setUp(a);
        lobe.evaluate(ab, record(), b);
        setUp(b);
        lobe.evaluate(ba, record(), a);
        for (int k = 0; k < 8; ++k) EXPECT_NEAR(ab.value[k], ba.value[k], 1e-6 * ab.value[k]) << i;
    }
}

TEST_F(OrenNayar, SampledDirectionsFollowCosineOverPi) {
    setUp(node(80), float3::normalized(float3(0.5f, 0.1f, 0.6f)));
    StandardRandomManager random = testing::seededRandom(19);
    testing::expectDirectionsFollow(
        [&](float3& d) {
            BsdfDraw out;
            const bool drawn = lobe.sample(out, record(), random.sample2DFloat());
            d = out.direction;
            return drawn;
        },
        [](const float3& d) { return std::max(0.0f, d.z) / M_PI; }, 10, 20, 1000000,
        VESSA_MATERIALS_TESTDATA);
}

TEST_F(OrenNayar, SamplesAndPairsAgreeWithEvaluation) {
    const float3 wo = float3::normalized(float3(-0.4f, 0.3f, 0.5f));
    setUp(node(70, math::Rgba(0.9, 0.4, 0.2, 1)), wo);
    BsdfDraw out;
    EXPECT_FALSE(lobe.sample(out, record(), {1, 0.2f})) << "u0 = 1 lies on the horizon";
    ASSERT_TRUE(lobe.sample(out, record(), {0.36f, 0.25f}));
    EXPECT_NEAR(out.direction.x, 0.6, 1e-6);
    EXPECT_NEAR(out.direction.y, 0, 1e-6);
    EXPECT_NEAR(out.direction.z, 0.8, 1e-6);
    EXPECT_EQ(out.farIor, nullptr);
    EXPECT_EQ(out.roughness, 0);
    EXPECT_EQ(out.lobe, 255);
    BsdfValue value;
    lobe.evaluate(value, record(), out.direction);
    EXPECT_NEAR(value.pdf, out.pdf, 1e-7);
    for (int k = 0; k < 8; ++k) EXPECT_NEAR(value.value[k], out.weight[k], 1e-6);

    BsdfSampleOld::Entry pair{};
    ASSERT_TRUE(lobe.samplePair(pair, record(), wide(wo), {0.36, 0.25}));
    EXPECT_NEAR(pair.forwardPdf, 0.8 / M_PI, 1e-12);
    EXPECT_NEAR(pair.reversePdf, wo.z / M_PI, 1e-7);
    MaterialEvaluateOld::Entry evaluated{};
    ASSERT_TRUE(lobe.evaluatePair(evaluated, record(), pair.direction, wide(wo)));
    EXPECT_NEAR(evaluated.forwardPdf, pair.forwardPdf, 1e-12);
    EXPECT_NEAR(evaluated.reversePdf, pair.reversePdf, 1e-12);
    for (int k = 0; k < 8; ++k) {
        EXPECT_NEAR(pair.value[k], out.weight[k], 1e-6);
        EXPECT_EQ(evaluated.value[k], pair.value[k]);
        EXPECT_EQ(evaluated.weight[k], pair.weight[k]);
    }
    EXPECT_FALSE(lobe.evaluatePair(evaluated, record(), double3(1, 0, 0), wide(wo)));
    EXPECT_EQ(evaluated.forwardPdf, 0);
    lobe.evaluate(value, record(), float3(1, 0, 0));
    EXPECT_EQ(value.pdf, 0);
}

// Connected inputs are read at the hit: the colour makes the lobe textured, "gd" is a fraction.
TEST_F(OrenNayar, ConnectedInputsAreReadAtTheHit) {
    vessa_sdk::Node n = node(0);
    EXPECT_FALSE((lobe.setupFromNode(n), lobe.isTextured()));
    ASSERT_TRUE(connect(n.input("reflectance"), create("testColour", "c").output("outColor")));
    ASSERT_TRUE(connect(n.input("gd"), number(0.5)));
    testing::testNodeAnswers().colour = math::Rgba(0.25, 0.25, 0.25, 1);
    setUp(n, float3(0, 0, 1));
    EXPECT_TRUE(lobe.isTextured());
    EXPECT_NEAR(record().sigma2, 0.5, 1e-6);
    float grey[8];
    reflectanceFromRgb(grey, math::Vec3f(0.25f, 0.25f, 0.25f), *state().spectral);
    for (int k = 0; k < 8; ++k) EXPECT_EQ(record().colour[k], grey[k]);
}

}  // namespace
}  // namespace qm::vessa
