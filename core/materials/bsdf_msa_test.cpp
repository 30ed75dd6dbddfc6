#include "core/materials/bsdf_msa.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "core/camera/path_eval_ctx.h"
#include "core/materials/anisotropy_frame.h"
#include "core/materials/ms_blocks.h"
#include "core/materials/ms_tables.h"
#include "core/sampling/standard_random_manager.h"
#include "core/testing/bsdf_test_support.h"
#include "core/testing/material_scene_test_support.h"
#include "core/testing/ms_tables_test_support.h"
#include "core/testing/shading_hit_test_support.h"
#include "corelib/test_support.h"
#include "sdk/api/interfaces/i_attr.h"
#include "sdk/testing/bound_types_test_support.h"
#include "sdk/values/eval_ctx.h"

namespace {
// What the "testIor" nodes answer on outIorN and outIorK: (wavelength, value) pairs.
std::vector<double> g_iorN, g_iorK;
}  // namespace

// A complex index of the test's tables, found by name in this program.
QM_C_API bool testIorInit(const qm::vessa_sdk::interfaces::INode*, void**) {
    return true;
}
QM_C_API bool testIorFree(const qm::vessa_sdk::interfaces::INode*, void**) {
    return true;
}
// The tables on outIorN and outIorK, grey on outColor, 1.5 on outValue.
QM_C_API bool testIorEval(qm::vessa_sdk::EvalCtx* ctx, void* out) {
    const auto* output =
        ctx ? dynamic_cast<const qm::vessa_sdk::interfaces::IAttr*>(ctx->output()) : nullptr;
    const qm::String name = output ? output->name() : qm::String();
    if (name == "outIorN" || name == "outIorK") {
        std::vector<double>& pairs = name == "outIorK" ? g_iorK : g_iorN;
        *static_cast<qm::BufRef*>(out) =
            qm::BufRef{pairs.data(), qm::DataType::Vec2d, pairs.size() / 2, 0, 0, false};
    } else if (name == "outColor") {
        *static_cast<qm::math::Rgba*>(out) = qm::math::Rgba(0.5, 0.5, 0.5, 1);
    } else if (name == "outValue") {
        *static_cast<double*>(out) = 1.5;
    } else {
        return false;
    }
    return true;
}

namespace qm::vessa {
namespace {

using testing::MaterialSceneFixture;

// Pairs over the spectral range of a constant value.
std::vector<double> flatPairs(double value) {
    return {380, value, 500, value, 600, value, 725, value};
}

// Tables without compensation: E = 1 and M = 0 everywhere.
bool decodePlainTables() {
    std::vector<float> records(size_t(kMsEntries) * 3, 0.0f);
    for (int i = 0; i < kMsEntries; ++i) records[size_t(i) * 3] = 1;
    const std::vector<unsigned char> slice = testing::rawBlock(std::vector<float>(kMsEntries, 0));
    std::vector<unsigned char> dielectric;
    for (int b = 0; b < 2 * kIorSlices; ++b)
        dielectric.insert(dielectric.end(), slice.begin(), slice.end());
    return decodeMsTables(testing::toVector(testing::rawBlock(records)),
                          testing::toVector(dielectric));
}

float3 viewAt(double cosine) {
    return float3(float(std::sqrt(1 - cosine * cosine)), 0, float(cosine));
}

// One hit of a BSDF in the up frame: the state, the record, and the indices on both sides.
struct Hit {
    ShadingState state;
    BsdfRecord record;
    float etaView[8], etaFar[8];

    // `inside`: seen from within a dielectric of the lobe's index (1 outside).
    void setUp(const BsdfMSA& bsdf, bool inside = false, uint32 flags = 0) {
        state = ShadingState();
        state.spectral = &testing::builtWavelengthSets()[0];
        state.flags = flags;
        const float n = bsdf.lobe.iorN[0];
        std::fill(std::begin(etaView), std::end(etaView), inside ? n : 1.0f);
        std::fill(std::begin(etaFar), std::end(etaFar), inside ? 1.0f : n);
        bsdf.setup(&record, state, etaView, bsdf.lobe.transmissive ? etaFar : nullptr, 0, false);
    }
};

struct MicrofacetBsdf : MaterialSceneFixture {
    BsdfMSA bsdf;
    Hit hit;

    void SetUp() override {
        MaterialSceneFixture::SetUp();
        ASSERT_TRUE(decodeMsTables(msConductorBlob(), msDielectricBlob()));
        vessa_sdk::testing::defineBoundTypes(sdk, R"({"testIor": {"bases": ["complexIor"]}})");
        g_iorN = flatPairs(1.5);
        g_iorK = flatPairs(0.5);
    }
    // A conductor of the colour, percent roughness and anisotropy, degrees of rotation.
    void conductor(double roughness, double anisotropy = 0, double rotation = 0,
                   math::Rgba colour = math::Rgba(0.9, 0.6, 0.3, 1)) {
        vessa_sdk::Node node = create("conductor", "metal");
        node.input("roughness").setReal(roughness);
        node.input("anisotropy").setReal(anisotropy);
        node.input("rotation").setReal(rotation);
        node.input("reflectance").setRgba(colour);
        bsdf.setupFromNode(node, 3);
    }
    void dielectric(double roughness, double ior = 1.5, double anisotropy = 0,
                    double rotation = 0) {
        vessa_sdk::Node node = create("dielectric", "glass");
        node.input("roughness").setReal(roughness);
        node.input("anisotropy").setReal(anisotropy);
        node.input("rotation").setReal(rotation);
        node.input("ior").setReal(ior);
        node.input("depth").setReal(0);
        bsdf.setupFromNode(node, 3);
    }
    BsdfValue evaluate(const float3& wi, const float3& wo) {
        BsdfValue value;
        bsdf.evaluate(value, wi, wo, hit.record);
        return value;
    }
    BsdfDraw sample(StandardRandomManager& random, const float3& wo) {
        BsdfDraw draw;
        float fresnel[8];
        bsdf.sample(draw, fresnel, random, hit.record, wo);
        return draw;
    }
};

// The drawn directions follow the density evaluate reports, by scipy's chi-square test (p above
// 1e-3 from a fixed seed; a density off by its 1/E or a wrongly turned frame fails by far).
TEST_F(MicrofacetBsdf, SampledDirectionsFollowTheEvaluatedDensity) {
    struct Case {
        bool transmissive;
        double roughness, anisotropy, rotation, cosine;
        bool inside;
    };
    const Case cases[] = {
        {false, 40, 0, 0, 0.9, false},  {false, 40, 0, 0, 0.3, false},
        {false, 90, 0, 0, 0.6, false},  {false, 40, 80, 30, 0.5, false},
        {true, 40, 0, 0, 0.9, false},   {true, 90, 0, 0, 0.3, false},
        {true, 40, 0, 0, 0.6, true},    {true, 90, 0, 0, 0.9, true},
        {true, 40, 80, 30, 0.5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.transmissive << " " << c.roughness << " "
                                          << c.anisotropy << " " << c.cosine << " " << c.inside);
        if (c.transmissive)
            dielectric(c.roughness, 1.5, c.anisotropy, c.rotation);
        else
            conductor(c.roughness, c.anisotropy, c.rotation);
        hit.setUp(bsdf, c.inside);
        StandardRandomManager random = testing::seededRandom(17);
        const float3 wo = viewAt(c.cosine);
        testing::expectDirectionsFollow(
            [&](float3& d) {
                const BsdfDraw draw = sample(random, wo);
                d = draw.direction;
                return draw.pdf >= 1e-6f;
            },
            [&](const float3& d) { return double(evaluate(d, wo).pdf); }, 16, 16, 100000,
            VESSA_MATERIALS_TESTDATA, c.transmissive);
    }
}

// A sharp lobe (roughness 0.1: GGX width 0.01) is binned in stretched half-vector space, where
// it is as wide as a lobe of width 1: a reflected direction d gives h = normalise(d + wo) and the
// stretched normal s = normalise(h.x / a, h.y / a, h.z), whose density is the evaluated one times
// 4 |wo.h| a^2 / |(a s.x, a s.y, s.z)|^3. Transmitted draws are not binned (the test compares
// shapes). Same chi-square bound as above; views stay above grazing, where the horizon cuts
// through cells that the midpoint rule would call empty.
TEST_F(MicrofacetBsdf, SharpLobesFollowTheEvaluatedDensity) {
    struct Case {
        bool transmissive;
        double cosine;
        bool inside;
    };
    for (const Case& c :
         {Case{false, 0.95, false}, Case{false, 0.6, false}, Case{false, 0.35, false},
          Case{true, 0.9, false}, Case{true, 0.4, false}, Case{true, 0.6, true}}) {
        SCOPED_TRACE(::testing::Message() << c.transmissive << " " << c.cosine << " " << c.inside);
        if (c.transmissive)
            dielectric(10);
        else
            conductor(10);
        hit.setUp(bsdf, c.inside);
        const float a = hit.record.lobe.roughness.x * hit.record.lobe.roughness.x;
        ASSERT_NEAR(a, 0.01f, 1e-6);
        StandardRandomManager random = testing::seededRandom(23);
        const float3 wo = viewAt(c.cosine);
        testing::expectDirectionsFollow(
            [&](float3& s) {
                const BsdfDraw draw = sample(random, wo);
                if (draw.pdf < 1e-6f || draw.direction.z <= 0) return false;
                const float3 h = float3::normalized(draw.direction + wo);
                s = float3::normalized(float3(h.x / a, h.y / a, h.z));
                return true;
            },
            [&](const float3& s) {
                const double3 stretched(a * s.x, a * s.y, s.z);
                const double length = std::sqrt(double3::dot(stretched, stretched));
                const float3 h = float3::normalized(
                    float3(float(stretched.x), float(stretched.y), float(stretched.z)));
                const float3 d = h * (2 * float3::dot(wo, h)) - wo;
                if (d.z <= 0) return 0.0;
                return double(evaluate(d, wo).pdf) * 4 * std::fabs(float3::dot(wo, h)) * a * a /
                       (length * length * length);
            },
            16, 16, 100000, VESSA_MATERIALS_TESTDATA);
    }
}

// Every drawn direction evaluates to the density and weight the draw reported.
TEST_F(MicrofacetBsdf, EvaluationAgreesWithEveryDraw) {
    for (const bool transmissive : {false, true}) {
        for (const double roughness : {10.0, 40.0, 90.0}) {
            SCOPED_TRACE(::testing::Message() << transmissive << " " << roughness);
            if (transmissive)
                dielectric(roughness, 1.5, 50, 20);
            else
                conductor(roughness, 50, 20);
            for (const bool inside : {false, true}) {
                if (inside && !transmissive) continue;
                hit.setUp(bsdf, inside);
                StandardRandomManager random = testing::seededRandom(5);
                const float3 wo = viewAt(0.7);
                int compared = 0;
                for (int i = 0; i < 2000; ++i) {
                    const BsdfDraw draw = sample(random, wo);
                    if (draw.pdf < 1e-6f) continue;
                    const BsdfValue value = evaluate(draw.direction, wo);
                    ASSERT_NEAR(value.pdf, draw.pdf, 1e-4 * draw.pdf) << i;
                    for (int k = 0; k < 8; ++k)
                        ASSERT_NEAR(value.value[k], draw.weight[k], 1e-4 * draw.weight[k] + 1e-6)
                            << i << " " << k;
                    ++compared;
                }
                EXPECT_GT(compared, 1500);
            }
        }
    }
}

// The interior walk's mirror at a drawn normal is the reflection evaluate gives for its direction.
TEST_F(MicrofacetBsdf, ReflectionAtANormalAgreesWithEvaluation) {
    conductor(50, 40);
    hit.setUp(bsdf);
    StandardRandomManager random = testing::seededRandom(6);
    const float3 wo = viewAt(0.6);
    int compared = 0;
    for (int i = 0; i < 200; ++i) {
        float2 pairs[8];
        for (float2& p : pairs) {
            const math::Vec2f u = random.random2Float();
            p = float2(u.x, u.y);
        }
        float3 m;
        uint32 attempts;
        const float d = bsdf.sampleNormalFrom(m, attempts, pairs, wo, hit.record);
        if (d == 0) continue;
        float fresnel[8];
        bsdf.fresnelAt(fresnel, d, hit.record, true);
        BsdfDraw draw;
        if (!bsdf.sampleReflection(draw, fresnel, wo, m, hit.record)) continue;
        const BsdfValue value = evaluate(draw.direction, wo);
        EXPECT_NEAR(value.pdf, draw.pdf, 1e-4 * draw.pdf);
        EXPECT_NEAR(value.value[3], draw.weight[3], 1e-4 * draw.weight[3]);
        ++compared;
    }
    EXPECT_GT(compared, 150);
}

// The mean sampled weight of n draws: what a white dome returns toward wo, with its standard
// error.
testing::Estimate returned(MicrofacetBsdf& test, const float3& wo, int n, uint64 seed) {
    StandardRandomManager random = testing::seededRandom(seed);
    return testing::estimateOf(n, [&](double(&value)[8]) {
        const BsdfDraw draw = test.sample(random, wo);
        for (int k = 0; k < 8; ++k) value[k] = draw.pdf >= 1e-6f ? draw.weight[k] : 0;
    });
}

// A white rough conductor returns all the light over a grid of roughness and view: within 1 %
// (the tables' own error is near 1e-3 and 4 standard errors of 40,000 draws stay below 0.8 %);
// with the tables' compensation off the rough ones lose clearly more.
TEST_F(MicrofacetBsdf, WhiteConductorFurnace) {
    const double roughnesses[] = {20, 50, 80, 100}, cosines[] = {0.2, 0.5, 0.9};
    for (const bool compensated : {true, false}) {
        if (!compensated) ASSERT_TRUE(decodePlainTables());
        for (const double roughness : roughnesses) {
            for (const double cosine : cosines) {
                SCOPED_TRACE(::testing::Message()
                             << compensated << " " << roughness << " " << cosine);
                conductor(roughness, 0, 0, math::Rgba(1, 1, 1, 1));
                hit.setUp(bsdf);
                const testing::Estimate e = returned(*this, viewAt(cosine), 40000, 3);
                EXPECT_LT(4 * e.sigma[0], 0.008);
                if (compensated)
                    EXPECT_NEAR(e.mean[0], 1, 0.01);
                else if (roughness >= 80)
                    EXPECT_LT(e.mean[0], 0.95);
            }
        }
    }
}

// A white rough dielectric slab face reflects and transmits all the light from either side: R + T
// within 2 % (the slices' error budget is 2.5e-3; 4 standard errors of 40,000 draws stay below
// 0.5 %); without the compensation the roughest loses far more.
TEST_F(MicrofacetBsdf, WhiteDielectricFurnace) {
    for (const bool compensated : {true, false}) {
        if (!compensated) ASSERT_TRUE(decodePlainTables());
        for (const double roughness : {30.0, 70.0, 100.0}) {
            for (const bool inside : {false, true}) {
                for (const double cosine : {0.3, 0.8}) {
                    SCOPED_TRACE(::testing::Message() << compensated << " " << roughness << " "
                                                      << inside << " " << cosine);
                    dielectric(roughness);
                    hit.setUp(bsdf, inside);
                    const testing::Estimate e = returned(*this, viewAt(cosine), 40000, 9);
                    if (compensated)
                        EXPECT_NEAR(e.mean[0], 1, 0.02);
                    else if (roughness == 100 && inside)
                        EXPECT_LT(e.mean[0], 0.9);
                }
            }
        }
    }
}

// Without compensation the conductor's value is reciprocal: f(wo, wi) = f(wi, wo), exactly up to
// single-precision rounding, anisotropic and turned included.
TEST_F(MicrofacetBsdf, UncompensatedConductorIsReciprocal) {
    ASSERT_TRUE(decodePlainTables());
    conductor(50, 60, 35);
    hit.setUp(bsdf);
    StandardRandomManager random = testing::seededRandom(11);
    int compared = 0;
    for (int i = 0; i < 500; ++i) {
        const math::Vec2f u = random.random2Float(), v = random.random2Float();
        const float3 a = testing::polarDirection(std::acos(0.05 + 0.95 * u.x), 2 * M_PI * u.y);
        const float3 b = testing::polarDirection(std::acos(0.05 + 0.95 * v.x), 2 * M_PI * v.y);
        const BsdfValue ab = evaluate(a, b), ba = evaluate(b, a);
        if (ab.pdf < 1e-6f || ba.pdf < 1e-6f) continue;
        for (int k = 0; k < 8; ++k) {
            const double fab = ab.value[k] * ab.pdf / a.z, fba = ba.value[k] * ba.pdf / b.z;
            ASSERT_NEAR(fab, fba, 1e-4 * std::max(fab, 1e-3)) << i << " " << k;
        }
        ++compared;
    }
    EXPECT_GT(compared, 400);
}

TEST_F(MicrofacetBsdf, MirrorsAreOnlySampled) {
    const float3 wo = viewAt(0.6), mirror(-wo.x, -wo.y, wo.z);
    conductor(0.4);
    hit.setUp(bsdf);
    EXPECT_EQ(evaluate(mirror, wo).pdf, 0) << "roughness 0.004";
    StandardRandomManager random = testing::seededRandom(2);
    EXPECT_GT(sample(random, wo).pdf, 0);

    // A smooth dielectric evaluates nothing on either side and samples a straight crossing and a
    // reflection whose probabilities add up to 1.
    dielectric(0.1);
    hit.setUp(bsdf, false, ShadingState::kNoInsideRecord);
    EXPECT_GE(hit.record.lobe.smoothness, BsdfMSA::kSmooth);
    EXPECT_EQ(evaluate(mirror, wo).pdf, 0);
    EXPECT_EQ(evaluate(float3(0, 0, -1), wo).pdf, 0);
    int straight = 0, reflected = 0;
    double straightProbability = 0;
    for (int i = 0; i < 1000; ++i) {
        const BsdfDraw draw = sample(random, wo);
        ASSERT_GE(draw.pdf, 1e-6f);
        if (draw.roughness == -1) {
            ++straight;
            straightProbability = draw.pdf;
            EXPECT_NEAR(draw.direction.z, -wo.z, 1e-6);
        } else {
            ++reflected;
            EXPECT_GT(draw.direction.z, 0);
        }
    }
    EXPECT_EQ(straight + reflected, 1000);
    // 1000 draws of a probability near 0.93: 4 standard deviations are 0.032.
    EXPECT_NEAR(straight / 1000.0, straightProbability, 0.032);
    // A path that brings the inside record passes straight on.
    hit.setUp(bsdf);
    const BsdfDraw through = sample(random, wo);
    EXPECT_EQ(through.roughness, -1);
    EXPECT_FLOAT_EQ(through.pdf, 1);
}

// A coating's measured curves stand for the interface: its outside reflectance on a path that
// brings no inside record, the inside one otherwise, and its transmittance for what crosses.
TEST_F(MicrofacetBsdf, CoatingCurvesStandForTheInterface) {
    dielectric(0.1);
    const auto flat = [](double v) { return std::vector<double>{380, v, 380, v, 725, v, 725, v}; };
    const std::vector<double> erc = flat(0.2), irc = flat(0.6), tc = flat(0.7);
    const auto buffer = [](const std::vector<double>& pairs) {
        return BufRef{
            const_cast<double*>(pairs.data()), DataType::Vec2d, pairs.size() / 2, 0, 0, false};
    };
    bsdf.lobe.setCoatingCurves(2, 2, 2, buffer(erc), buffer(irc), buffer(tc), "coat");
    ASSERT_EQ(bsdf.lobe.curveCount, 2u);
    for (const uint32 flags : {uint32(ShadingState::kNoInsideRecord), 0u}) {
        hit.setUp(bsdf, false, flags);
        float F[8];
        bsdf.fresnelAt(F, 0.7f, hit.record, true);
        for (const float f : F) EXPECT_FLOAT_EQ(f, flags ? 0.2f : 0.6f);
    }
    // A smooth lobe on a path that brings the inside record always crosses straight, by the curve.
    StandardRandomManager random = testing::seededRandom(1);
    const BsdfDraw through = sample(random, viewAt(0.8));
    EXPECT_EQ(through.roughness, -1);
    EXPECT_FLOAT_EQ(through.pdf, 1);
    for (const float w : through.weight) EXPECT_FLOAT_EQ(w, 0.7f);
}

// Equal indices on both sides pass rough light straight through, or reflect it.
TEST_F(MicrofacetBsdf, IndexMatchedInterfaceSamplesStraightThrough) {
    dielectric(40, 1.3);
    Hit& h = hit;
    h.setUp(bsdf);
    std::fill(std::begin(h.etaView), std::end(h.etaView), 1.3f);
    bsdf.setup(&h.record, h.state, h.etaView, h.etaFar, 0, false);
    StandardRandomManager random = testing::seededRandom(4);
    const float3 wo = viewAt(0.5);
    int straight = 0;
    for (int i = 0; i < 200; ++i) {
        const BsdfDraw draw = sample(random, wo);
        if (draw.roughness != -1) {
            EXPECT_GT(draw.direction.z, 0);
            continue;
        }
        ++straight;
        EXPECT_NEAR(draw.direction.x, -wo.x, 1e-6);
        EXPECT_NEAR(draw.direction.z, -wo.z, 1e-6);
    }
    EXPECT_GT(straight, 150);
}

// At a grazing view of the roughest lobe some visible normals mirror below the surface: eight of
// them in a row give up; one good pair among them is taken at its try.
TEST_F(MicrofacetBsdf, NormalSamplerGivesUpAfterEightTries) {
    conductor(100);
    hit.setUp(bsdf);
    const float3 wo = viewAt(0.05);
    float2 bad(-1, -1), good(-1, -1);
    for (int i = 0; i < 64 && (bad.x < 0 || good.x < 0); ++i) {
        for (int j = 0; j < 64; ++j) {
            float2 pairs[8];
            std::fill(std::begin(pairs), std::end(pairs), float2((i + 0.5f) / 64, (j + 0.5f) / 64));
            float3 m;
            uint32 attempts;
            (bsdf.sampleNormalFrom(m, attempts, pairs, wo, hit.record) == 0 ? bad : good) =
                pairs[0];
        }
    }
    ASSERT_GE(bad.x, 0);
    ASSERT_GE(good.x, 0);
    float2 pairs[8] = {bad, bad, bad, bad, bad, bad, bad, bad};
    float3 m;
    uint32 attempts = 0;
    EXPECT_EQ(bsdf.sampleNormalFrom(m, attempts, pairs, wo, hit.record), 0);
    EXPECT_EQ(attempts, 8u);
    pairs[2] = good;
    EXPECT_GT(bsdf.sampleNormalFrom(m, attempts, pairs, wo, hit.record), 0);
    EXPECT_EQ(attempts, 3u);
}

// A path that allows no more gloss sees an opaque lobe as Lambertian: cos / pi and the colour.
TEST_F(MicrofacetBsdf, LambertianFallbackSamplesTheCosine) {
    conductor(30);
    hit.state = ShadingState();
    hit.state.spectral = &testing::builtWavelengthSets()[0];
    hit.state.roughnessFloor = 1;
    std::fill(std::begin(hit.etaView), std::end(hit.etaView), 1.0f);
    bsdf.setup(&hit.record, hit.state, hit.etaView, nullptr, 0, false);
    ASSERT_TRUE(hit.record.lobe.lambertian);
    StandardRandomManager random = testing::seededRandom(8);
    for (int i = 0; i < 100; ++i) {
        const BsdfDraw draw = sample(random, viewAt(0.5));
        if (draw.pdf == 0) continue;
        EXPECT_NEAR(draw.pdf, draw.direction.z / M_PI, 1e-6);
        for (int k = 0; k < 8; ++k) EXPECT_EQ(draw.weight[k], hit.record.lobe.colour[k]);
        const BsdfValue value = evaluate(draw.direction, viewAt(0.5));
        EXPECT_NEAR(value.pdf, draw.pdf, 1e-6);
        // Paired: cos / pi of each direction, the colour both ways.
        BsdfValuePair pair;
        bsdf.evaluatePair(pair, wide(draw.direction), wide(viewAt(0.5)), hit.record);
        EXPECT_NEAR(pair.pdf[0], draw.pdf, 1e-6);
        EXPECT_NEAR(pair.pdf[1], 0.5 / M_PI, 1e-9);
        EXPECT_EQ(pair.value[1][5], hit.record.lobe.colour[5]);
    }
}

// Set-up from real nodes: which lobe and medium each node gives.
TEST_F(MicrofacetBsdf, SetUpFromNodes) {
    conductor(30);
    EXPECT_TRUE(bsdf.lobe.colourDriven);
    EXPECT_FALSE(bsdf.transmits());
    EXPECT_TRUE(bsdf.reflects());

    vessa_sdk::Node glass = create("dielectric", "glass250");
    glass.input("depth").setReal(250);
    bsdf.setupFromNode(glass, 3);
    EXPECT_TRUE(bsdf.transmits());
    EXPECT_FLOAT_EQ(bsdf.medium.depth, 2.5f);
    EXPECT_TRUE(bsdf.multiScattering);
    EXPECT_EQ(bsdf.recordSize(), 192u);

    vessa_sdk::Node coat = create("layer", "coat");
    coat.input("ior").setReal(1.6);
    bsdf.setupFromNode(coat, 0);
    EXPECT_EQ(bsdf.ior, 0);
    EXPECT_FALSE(bsdf.refracts());
    EXPECT_TRUE(bsdf.isThinTransmitter());
    EXPECT_EQ(bsdf.medium.depth, 0);
    bsdf.setupFromNode(coat, 1);
    EXPECT_FLOAT_EQ(bsdf.ior, 1.6f);
    EXPECT_TRUE(bsdf.refracts());
    EXPECT_EQ(bsdf.medium.depth, LayerMedium::kUnbounded);
    bsdf.setupFromNode(coat, 7);
    EXPECT_EQ(bsdf.ior, 0) << "an unknown mode only clears the index";
}

// The smoothness range follows the constant roughness pair; a connected roughness spans it all.
TEST_F(MicrofacetBsdf, SmoothnessRange) {
    conductor(30, 80);
    const float2 pair = bsdf.lobe.roughness;
    ASSERT_NE(pair.x, pair.y);
    EXPECT_FLOAT_EQ(bsdf.minSmoothness(), 1 - std::max(pair.x, pair.y));
    EXPECT_FLOAT_EQ(bsdf.maxSmoothness(), 1 - std::min(pair.x, pair.y));
    vessa_sdk::Node metal = create("conductor", "textured");
    ASSERT_TRUE(connect(metal.input("roughness"), number(30)));
    bsdf.setupFromNode(metal, 3);
    EXPECT_EQ(bsdf.minSmoothness(), 0);
    EXPECT_EQ(bsdf.maxSmoothness(), 1);
}

// The medium of a dielectric from its transmittance and depth.
TEST_F(MicrofacetBsdf, LayerMediumFromTransmittanceAndDepth) {
    struct Case {
        const char* what;
        math::Rgba colour;
        double depth;  // cm
        bool active;
        float inverseDepth, firstBin;  // the attenuation table's first bin
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {"white passes all", math::Rgba(1, 1, 1, 1), 100, false, 1, 0},
        {"no depth keeps the colour", math::Rgba(0.5, 0.5, 0.5, 1), 0, true, 0, 0.5f},
        {"black is opaque", math::Rgba(0, 0, 0, 1), 100, true, 1, 1e24f},
        {"half over a metre", math::Rgba(0.5, 0.5, 0.5, 1), 100, true, 1, float(std::log(2.0))},
        {"a colour that is not a number makes no medium", math::Rgba(nan, 0.5, 0.5, 1), 100, false,
         1, 0},
        {"an infinite depth makes no medium", math::Rgba(0.5, 0.5, 0.5, 1),
         std::numeric_limits<double>::infinity(), false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vessa_sdk::Node glass = create("dielectric", "tinted");
        glass.input("transmittance").setRgba(c.colour);
        glass.input("depth").setReal(c.depth);
        bsdf.setupFromNode(glass, 3);
        EXPECT_EQ(bsdf.medium.active, c.active);
        EXPECT_FLOAT_EQ(bsdf.medium.inverseDepth, c.inverseDepth);
        if (c.active) EXPECT_NEAR(bsdf.medium.attenuationTable[0], c.firstBin, 1e-3 * c.firstBin);
        for (const float a : bsdf.medium.attenuationTable) ASSERT_FALSE(std::isnan(a));
    }
}

// A complex index is a conductor when every k is 0.01 or more (opaque as the material's own,
// transmissive as a layer's), a dielectric absorbing by its k otherwise; one that holds too few
// samples falls back to the colour or the scalar index with a warning naming it.
TEST_F(MicrofacetBsdf, SetUpFromComplexIndices) {
    struct Case {
        const char* what;
        const char* owner;  // the node set up: "testIor" itself, or one it is connected to
        double k;
        bool usable;
        uint32 mode;
        bool transmits, tabulated;
        float inverseDepth;
    };
    const Case cases[] = {
        {"a layer's conductor", "testIor", 0.5, true, 1, true, true, 0},
        {"the material's conductor", "testIor", 0.5, true, 3, false, true, 0},
        {"a dielectric index", "testIor", 0.001, true, 3, true, true, -1},
        {"a metal's reflectance", "conductor", 0.5, true, 3, false, true, 0},
        {"a glass's index", "dielectric", 0.001, true, 3, true, true, -1},
        {"an empty reflectance table", "conductor", 0.5, false, 3, false, false, 0},
        {"an empty index table", "dielectric", 0.001, false, 3, true, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_iorN = c.usable ? flatPairs(1.5) : std::vector<double>{};
        g_iorK = flatPairs(c.k);
        vessa_sdk::Node ior = create("testIor", "index");
        vessa_sdk::Node owner = ior;
        if (std::string(c.owner) != "testIor") {
            owner = create(c.owner, "owner");
            const bool metal = std::string(c.owner) == "conductor";
            ASSERT_TRUE(connect(owner.input(metal ? "reflectance" : "ior"),
                                ior.output(metal ? "outColor" : "outValue")));
        }
        const std::string log =
            qm::testing::consoleOutputOf([&] { bsdf.setupFromNode(owner, c.mode); });
        EXPECT_EQ(bsdf.transmits(), c.transmits);
        EXPECT_EQ(!bsdf.lobe.tabulatedIor.empty(), c.tabulated);
        if (c.tabulated && !c.transmits) EXPECT_FALSE(bsdf.lobe.colourDriven);
        if (c.tabulated && c.transmits && c.mode != 3)
            EXPECT_EQ(bsdf.medium.depth, LayerMedium::kUnbounded);
        if (c.usable) EXPECT_NEAR(bsdf.medium.inverseDepth, c.inverseDepth, 1e-30);
        EXPECT_EQ(log.find("too few usable samples") != std::string::npos, !c.usable) << log;
        if (!c.usable) EXPECT_NE(log.find("complex index index"), std::string::npos) << log;
    }
}

// What set-up publishes of the medium: its extinction and scattering spectra with its kind and
// phase anisotropy, and for a path without an inside record the colour of a medium without
// depth; a connected colour that is not a number passes everything.
TEST_F(MicrofacetBsdf, SetUpPublishesTheMedium) {
    vessa_sdk::Node medium = create("scattering", "fog");
    medium.input("anisotropy").setReal(0.4);
    medium.input("albedo").setReal(0.5);
    vessa_sdk::Node glass = create("dielectric", "foggy");
    glass.input("transmittance").setRgba(math::Rgba(0.5, 0.5, 0.5, 1));
    glass.input("depth").setReal(100);
    glass.input("scattering").setNode(medium);
    bsdf.setupFromNode(glass, 3);
    hit.state = ShadingState();
    hit.state.spectral = &testing::builtWavelengthSets()[0];
    std::fill(std::begin(hit.etaView), std::end(hit.etaView), 1.0f);
    bsdf.setup(&hit.record, hit.state, hit.etaView, nullptr, 0, true);
    EXPECT_EQ(hit.state.interfaceSpectra[0], hit.record.mediumTransmittance);
    EXPECT_EQ(hit.state.interfaceSpectra[1], hit.record.mediumSpectrum);
    EXPECT_EQ(hit.state.interfaceKind, 2);
    EXPECT_FLOAT_EQ(hit.state.interfaceValue, 0.4f);
    EXPECT_GT(hit.record.mediumSpectrum[0], 0);
    // An extinction of absorption plus scattering.
    EXPECT_GT(hit.record.mediumTransmittance[0], hit.record.mediumSpectrum[0]);
    // A far side given by the caller publishes no medium of its own.
    bsdf.setup(&hit.record, hit.state, hit.etaView, hit.etaView, 0, true);
    EXPECT_EQ(hit.state.interfaceSpectra[0], nullptr);
    EXPECT_EQ(hit.state.interfaceSpectra[1], nullptr);
    EXPECT_EQ(hit.state.interfaceKind, 0);

    vessa_sdk::Node tinted = create("dielectric", "tinted");
    tinted.input("depth").setReal(0);
    ASSERT_TRUE(
        connect(tinted.input("transmittance"), create("testColour", "tint").output("outColor")));
    bsdf.setupFromNode(tinted, 3);
    PathEvalCtx ctx(create("testColour", "tint2").output("outColor"));
    hit.state.ctx = &ctx;
    hit.state.flags = ShadingState::kNoInsideRecord;
    for (const double red : {0.25, double(std::numeric_limits<float>::quiet_NaN())}) {
        SCOPED_TRACE(red);
        testing::testNodeAnswers().colour = math::Rgba(red, red, red, 1);
        bsdf.setup(&hit.record, hit.state, hit.etaView, nullptr, 0, false);
        for (const float t : hit.record.mediumTransmittance)
            EXPECT_NEAR(t, std::isnan(red) ? 1 : 0.25, 0.02);
    }
    // Over a depth the connected colour becomes the extinction that leaves it after 1 m.
    tinted.input("depth").setReal(100);
    bsdf.setupFromNode(tinted, 3);
    for (const double red : {0.25, double(std::numeric_limits<float>::quiet_NaN())}) {
        SCOPED_TRACE(red);
        testing::testNodeAnswers().colour = math::Rgba(red, red, red, 1);
        bsdf.setup(&hit.record, hit.state, hit.etaView, nullptr, 0, true);
        ASSERT_EQ(hit.state.interfaceSpectra[0], hit.record.mediumTransmittance);
        for (const float a : hit.record.mediumTransmittance)
            EXPECT_NEAR(a, std::isnan(red) ? 0 : std::log(4.0), 0.05);
    }
}

// ---- Both densities, for the solvers that connect paths from both ends ----

double3 flipped(const float3& v) {
    return double3(v.x, v.y, -v.z);
}

// What the single-precision form calls the lookups with at this hit: the plain table at t = 0.
PairLookup lookupOf(const Hit& hit) {
    return PairLookup{false, hit.state.lobeBlend >= 1};
}

// The forward half of a paired evaluation is the single-precision evaluation, and the reverse
// density is the forward one of the call seen from wi: a light direction below a dielectric is
// viewed from the other side, both directions mirrored. Relative 1e-5 covers float rounding of
// the same formulas; a density scaled by the wrong column's 1/E is off by percents.
TEST_F(MicrofacetBsdf, PairedEvaluationAgreesWithBothSingleCalls) {
    for (const bool transmissive : {false, true}) {
        for (const double roughness : {20.0, 50.0, 90.0}) {
            for (const bool inside : {false, true}) {
                if (inside && !transmissive) continue;
                SCOPED_TRACE(::testing::Message()
                             << transmissive << " " << roughness << " " << inside);
                if (transmissive)
                    dielectric(roughness, 1.5, 30, 25);
                else
                    conductor(roughness, 30, 25);
                Hit other;
                other.setUp(bsdf, !inside);
                hit.setUp(bsdf, inside);
                StandardRandomManager random = testing::seededRandom(31);
                int reflected = 0, crossed = 0;
                for (int i = 0; i < 1500; ++i) {
                    const math::Vec2f u = random.random2Float(), v = random.random2Float();
                    const float3 wo =
                        testing::polarDirection(std::acos(0.05 + 0.95 * u.x), 2 * M_PI * u.y);
                    const double cosine = transmissive ? 2 * v.x - 1 : 0.05 + 0.95 * v.x;
                    const float3 wi = testing::polarDirection(std::acos(cosine), 2 * M_PI * v.y);
                    const BsdfValue single = evaluate(wi, wo);
                    BsdfValuePair pair;
                    bsdf.evaluatePair(pair, wide(wi), wide(wo), hit.record, -1, lookupOf(hit));
                    ASSERT_NEAR(pair.pdf[0], single.pdf, 1e-5 * single.pdf + 1e-9) << i;
                    if (single.pdf < 1e-6f) continue;
                    for (int k = 0; k < 8; ++k)
                        ASSERT_NEAR(pair.value[0][k], single.value[k],
                                    1e-5 * single.value[k] + 1e-7)
                            << i << " " << k;
                    BsdfValue swapped;
                    if (wi.z > 0) {
                        swapped = evaluate(wo, wi);
                        ++reflected;
                    } else {
                        bsdf.evaluate(swapped, narrow(flipped(wo)), narrow(flipped(wi)),
                                      other.record);
                        ++crossed;
                    }
                    ASSERT_NEAR(pair.pdf[1], swapped.pdf, 1e-5 * swapped.pdf + 1e-9) << i;
                    // The conductor's paired lookup rescales one of its values by the ratio of
                    // the two E values, so only a dielectric's reverse value is the swapped one.
                    if (!transmissive) continue;
                    for (int k = 0; k < 8; ++k)
                        ASSERT_NEAR(pair.value[1][k], swapped.value[k],
                                    1e-4 * swapped.value[k] + 1e-6)
                            << i << " " << k;
                }
                EXPECT_GT(reflected, 20);
                if (transmissive) EXPECT_GT(crossed, 40);
            }
        }
    }
}

// Values that no direction can have give no contribution, never a NaN density.
TEST_F(MicrofacetBsdf, PairedEvaluationOfUnusableDirectionsIsNothing) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double3 wo = wide(viewAt(0.6));
    struct Case {
        bool transmissive;
        double3 wi;
    };
    for (const Case& c : {Case{false, double3(nan, 0, 0.5)}, Case{false, double3(0, 0, nan)},
                          Case{true, double3(nan, 0, 0.5)}, Case{true, double3(0.1, nan, -0.5)},
                          Case{false, double3(0.8, 0, -0.6)}, Case{true, double3(1, 0, 0)}}) {
        SCOPED_TRACE(::testing::Message() << c.transmissive << " " << c.wi.x << " " << c.wi.z);
        if (c.transmissive)
            dielectric(40);
        else
            conductor(40);
        hit.setUp(bsdf);
        BsdfValuePair pair;
        bsdf.evaluatePair(pair, c.wi, wo, hit.record);
        EXPECT_EQ(pair.pdf[0], 0);
        EXPECT_EQ(pair.pdf[1], 0);
    }
}

// An index-matched interface passes the straight direction unchanged in both directions.
TEST_F(MicrofacetBsdf, PairedIndexMatchedCrossingIsCertain) {
    dielectric(40, 1.3);
    hit.setUp(bsdf);
    const double3 wo = wide(viewAt(0.5));
    const float T[8] = {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f};
    BsdfValuePair pair;
    ASSERT_TRUE(
        bsdf.transmissionPdfPair(pair, T, 1.3f, 1.3f, wo * -1.0, wo, double3(0, 0, 1), hit.record));
    EXPECT_EQ(pair.pdf[0], 1);
    EXPECT_EQ(pair.pdf[1], 1);
    for (const auto& half : pair.value)
        for (const float v : half) EXPECT_EQ(v, 1);
}

BsdfDrawPair samplePaired(MicrofacetBsdf& test, StandardRandomManager& random, const float3& wo) {
    BsdfDrawPair draw;
    float fresnel[8];
    test.bsdf.samplePair(draw, fresnel, random, test.hit.record, wide(wo), lookupOf(test.hit));
    return draw;
}

// Paired draws follow the paired forward density (same chi-square bound as the single-precision
// case above), and each draw reports the densities and weights the paired evaluation gives for
// its direction (1e-4 relative: the draw and the evaluation reach the normal by different
// roundings).
TEST_F(MicrofacetBsdf, PairedDrawsFollowAndAgreeWithPairedEvaluation) {
    struct Case {
        bool transmissive;
        double roughness, cosine;
        bool inside;
    };
    for (const Case& c :
         {Case{false, 40, 0.6, false}, Case{true, 40, 0.7, false}, Case{true, 70, 0.5, true}}) {
        SCOPED_TRACE(::testing::Message()
                     << c.transmissive << " " << c.roughness << " " << c.inside);
        if (c.transmissive)
            dielectric(c.roughness, 1.5, 40, 15);
        else
            conductor(c.roughness, 40, 15);
        hit.setUp(bsdf, c.inside);
        const float3 wo = viewAt(c.cosine);
        StandardRandomManager random = testing::seededRandom(41);
        int compared = 0;
        for (int i = 0; i < 2000; ++i) {
            const BsdfDrawPair draw = samplePaired(*this, random, wo);
            if (draw.pdf[0] < 1e-6) continue;
            BsdfValuePair value;
            bsdf.evaluatePair(value, draw.direction, wide(wo), hit.record, -1, lookupOf(hit));
            for (int half = 0; half < 2; ++half) {
                ASSERT_NEAR(value.pdf[half], draw.pdf[half], 1e-4 * draw.pdf[half]) << i;
                for (int k = 0; k < 8; ++k)
                    ASSERT_NEAR(value.value[half][k], draw.weight[half][k],
                                1e-4 * draw.weight[half][k] + 1e-6)
                        << i << " " << half << " " << k;
            }
            ++compared;
        }
        EXPECT_GT(compared, 1500);
        testing::expectDirectionsFollow(
            [&](float3& d) {
                const BsdfDrawPair draw = samplePaired(*this, random, wo);
                d = narrow(draw.direction);
                return draw.pdf[0] >= 1e-6;
            },
            [&](const float3& d) {
                BsdfValuePair value;
                bsdf.evaluatePair(value, wide(d), wide(wo), hit.record, -1, lookupOf(hit));
                return value.pdf[0];
            },
            16, 16, 100000, VESSA_MATERIALS_TESTDATA, c.transmissive);
    }
}

// Draws from given pairs and the mirror at a given normal report what the paired evaluation gives
// for their directions (1e-4 relative, as above).
TEST_F(MicrofacetBsdf, PairedDrawsFromGivenNumbersAgreeWithPairedEvaluation) {
    for (const bool transmissive : {false, true}) {
        SCOPED_TRACE(transmissive);
        if (transmissive)
            dielectric(50, 1.5, 40, 20);
        else
            conductor(50, 40);  // unturned: the normal's frame is the shading frame
        hit.setUp(bsdf);
        const double3 wo = wide(viewAt(0.6));
        StandardRandomManager random = testing::seededRandom(9);
        const auto agrees = [&](const BsdfDrawPair& draw) {
            BsdfValuePair value;
            bsdf.evaluatePair(value, draw.direction, wo, hit.record, -1, lookupOf(hit));
            for (int half = 0; half < 2; ++half) {
                EXPECT_NEAR(value.pdf[half], draw.pdf[half], 1e-4 * draw.pdf[half]);
                EXPECT_NEAR(value.value[half][3], draw.weight[half][3],
                            1e-4 * draw.weight[half][3] + 1e-6);
            }
        };
        int drawn = 0, mirrored = 0;
        for (int i = 0; i < 200; ++i) {
            float2 pairs[8];
            for (float2& p : pairs) {
                const math::Vec2f u = random.random2Float();
                p = float2(u.x, u.y);
            }
            float fresnel[8];
            BsdfDrawPair draw;
            bsdf.samplePairFrom(draw, fresnel, pairs, random.random2Float().x, hit.record, wo,
                                lookupOf(hit));
            if (draw.pdf[0] >= 1e-6) {
                agrees(draw);
                ++drawn;
            }
            if (transmissive) continue;
            double3 m;
            uint32 attempts;
            const double d = bsdf.sampleNormalPairFrom(m, attempts, pairs, wo, hit.record);
            if (d == 0) continue;
            bsdf.fresnelAt(fresnel, float(d), hit.record, true);
            if (!bsdf.sampleReflectionPair(draw, fresnel, wo, m, hit.record, lookupOf(hit)))
                continue;
            agrees(draw);
            ++mirrored;
        }
        EXPECT_GT(drawn, 150);
        if (!transmissive) EXPECT_GT(mirrored, 150);
    }
}

// Without compensation both halves describe one BSDF: f = value x pdf / cos of the light
// direction, forward and reverse alike.
TEST_F(MicrofacetBsdf, UncompensatedPairIsReciprocal) {
    ASSERT_TRUE(decodePlainTables());
    conductor(50, 60, 35);
    hit.setUp(bsdf);
    StandardRandomManager random = testing::seededRandom(12);
    int compared = 0;
    for (int i = 0; i < 300; ++i) {
        const math::Vec2f u = random.random2Float(), v = random.random2Float();
        const double3 a =
            wide(testing::polarDirection(std::acos(0.05 + 0.95 * u.x), 2 * M_PI * u.y));
        const double3 b =
            wide(testing::polarDirection(std::acos(0.05 + 0.95 * v.x), 2 * M_PI * v.y));
        BsdfValuePair pair;
        bsdf.evaluatePair(pair, a, b, hit.record);
        if (pair.pdf[0] < 1e-6) continue;
        for (int k = 0; k < 8; ++k) {
            const double forward = pair.value[0][k] * pair.pdf[0] / a.z;
            const double reverse = pair.value[1][k] * pair.pdf[1] / b.z;
            ASSERT_NEAR(forward, reverse, 1e-4 * std::max(forward, 1e-3)) << i << " " << k;
        }
        ++compared;
    }
    EXPECT_GT(compared, 250);
}

// A smooth dielectric's paired draw crosses straight (roughness -1) with both densities 1 - P,
// or reflects with the density scaled by P; the straight share is drawn as often as its density
// says (1000 draws of a probability near 0.93: 4 standard deviations are 0.032).
TEST_F(MicrofacetBsdf, SmoothDielectricPairedDraws) {
    dielectric(0.1);
    hit.setUp(bsdf, false, ShadingState::kNoInsideRecord);
    StandardRandomManager random = testing::seededRandom(3);
    const float3 wo = viewAt(0.6);
    int straight = 0;
    double straightProbability = 0;
    for (int i = 0; i < 1000; ++i) {
        const BsdfDrawPair draw = samplePaired(*this, random, wo);
        ASSERT_GE(draw.pdf[0], 1e-6);
        if (draw.roughness != -1) {
            EXPECT_GT(draw.direction.z, 0);
            continue;
        }
        ++straight;
        straightProbability = draw.pdf[0];
        EXPECT_EQ(draw.pdf[1], draw.pdf[0]);
        EXPECT_NEAR(draw.direction.z, -wo.z, 1e-12);
        EXPECT_LT(draw.pdf[0], 1);
    }
    EXPECT_NEAR(straight / 1000.0, straightProbability, 0.032);
}

// The reflection and refraction evaluations are the two halves of the paired evaluation: each
// gives exactly what the whole does on its side of the surface and nothing on the other.
TEST_F(MicrofacetBsdf, PairedBranchEvaluationsAreTheWholeOnTheirSide) {
    struct Case {
        bool transmissive;
        double roughness;
        bool inside;
    };
    for (const Case& c : {Case{false, 20, false}, Case{false, 90, false}, Case{true, 20, false},
                          Case{true, 50, true}, Case{true, 90, false}}) {
        SCOPED_TRACE(::testing::Message()
                     << c.transmissive << " " << c.roughness << " " << c.inside);
        if (c.transmissive)
            dielectric(c.roughness, 1.5, 30, 25);
        else
            conductor(c.roughness, 30, 25);
        hit.setUp(bsdf, c.inside);
        StandardRandomManager random = testing::seededRandom(77);
        int reflected = 0, crossed = 0;
        for (int i = 0; i < 600; ++i) {
            const math::Vec2f u = random.random2Float(), v = random.random2Float();
            const double3 wo =
                wide(testing::polarDirection(std::acos(0.05 + 0.95 * u.x), 2 * M_PI * u.y));
            const double3 wi =
                wide(testing::polarDirection(std::acos(2 * v.x - 1), 2 * M_PI * v.y));
            BsdfValuePair whole, reflection, refraction;
            bsdf.evaluatePair(whole, wi, wo, hit.record, -1, lookupOf(hit));
            const bool r =
                bsdf.evaluateReflectionPair(reflection, wi, wo, hit.record, lookupOf(hit));
            const bool t =
                bsdf.evaluateTransmissionPair(refraction, wi, wo, hit.record, lookupOf(hit));
            ASSERT_FALSE(r && t) << i;
            if (wi.z > 0) ASSERT_FALSE(t) << i;
            if (wi.z < 0) ASSERT_FALSE(r) << i;
            ASSERT_EQ(r || t, whole.pdf[0] >= 1e-6) << i;
            if (!(r || t)) continue;
            const BsdfValuePair& part = r ? reflection : refraction;
            (r ? reflected : crossed)++;
            for (int half = 0; half < 2; ++half) {
                ASSERT_NEAR(part.pdf[half], whole.pdf[half], 1e-9 * whole.pdf[half]) << i;
                for (int k = 0; k < 8; ++k)
                    ASSERT_NEAR(part.value[half][k], whole.value[half][k],
                                1e-6 * whole.value[half][k] + 1e-9)
                        << i << " " << half << " " << k;
            }
        }
        EXPECT_GT(reflected, 100);
        if (c.transmissive) EXPECT_GT(crossed, 15);
    }
}

// The refraction evaluation is only for an interface that bends light.
TEST_F(MicrofacetBsdf, PairedRefractionOfAnIndexMatchedInterfaceIsNothing) {
    dielectric(40, 1.0);
    hit.setUp(bsdf);
    BsdfValuePair pair;
    EXPECT_FALSE(bsdf.evaluateTransmissionPair(pair, double3(0.1, 0, -0.99498743710662),
                                               wide(viewAt(0.6)), hit.record));
    EXPECT_EQ(pair.pdf[0], 0);
}

// Splitting one normal into both branches gives each branch's own draw with its weight times
// the branch's share, the two shares adding to 1; with the compensation each entry is the paired
// evaluation of its direction times its share (a compensation added after the share fails it),
// and the compensated crossing draw is the sampler's crossing.
TEST_F(MicrofacetBsdf, SplitDrawsAreEachBranchTimesItsShare) {
    struct Case {
        bool transmissive;
        double roughness, ior;
        bool inside;
    };
    for (const Case& c : {Case{false, 40, 1.5, false}, Case{true, 40, 1.5, false},
                          Case{true, 60, 1.5, true}, Case{true, 40, 1.0, false}}) {
        SCOPED_TRACE(::testing::Message()
                     << c.transmissive << " " << c.roughness << " " << c.ior << " " << c.inside);
        if (c.transmissive)
            dielectric(c.roughness, c.ior, 40, 20);
        else
            conductor(c.roughness, 40, 20);
        hit.setUp(bsdf, c.inside);
        const bool matched = c.ior == 1.0;
        const double3 woShading = wide(viewAt(0.6));
        const double3 wo = AnisotropyFrame<double>(hit.record.lobe.rotation).into(woShading);
        StandardRandomManager random = testing::seededRandom(21);
        const float below1 = std::nextafter(1.0f, 0.0f);
        int split = 0, straight = 0;
        for (int i = 0; i < 300; ++i) {
            float2 pairs[8];
            for (float2& p : pairs) {
                const math::Vec2f u = random.random2Float();
                p = float2(u.x, u.y);
            }
            double3 m;
            uint32 attempts;
            const double d = bsdf.sampleNormalPairFrom(m, attempts, pairs, wo, hit.record);
            if (d == 0) continue;
            float F[8];
            bsdf.fresnelAt(F, float(d), hit.record, true);
            BsdfDrawPair entries[2], compensated[2], lobes[2];
            bsdf.sampleSplitPair(entries, F, wo, m, hit.record);
            bsdf.sampleSplitPairWithMs(compensated, F, wo, m, hit.record, -1, lookupOf(hit));
            bsdf.sampleLobePair(lobes[0], F, wo, m, 0, hit.record, -1);
            bsdf.sampleLobePair(lobes[1], F, wo, m, below1, hit.record, -1);
            double shares = 0;
            for (int b = 0; b < 2; ++b) {
                const bool drawn = entries[b].pdf[0] >= 1e-6;
                ASSERT_EQ(drawn,
                          lobes[b].pdf[0] >= 1e-6 && (b == 1) == (lobes[b].farIor != nullptr))
                    << i;
                if (!drawn) continue;
                const double share = entries[b].weight[0][3] / lobes[b].weight[0][3];
                shares += share;
                EXPECT_EQ(entries[b].pdf[0], lobes[b].pdf[0]);
                EXPECT_EQ(entries[b].pdf[1], lobes[b].pdf[1]);
                EXPECT_EQ(entries[b].direction.z, lobes[b].direction.z);
                for (int half = 0; half < 2; ++half)
                    for (int k = 0; k < 8; ++k)
                        ASSERT_NEAR(entries[b].weight[half][k], lobes[b].weight[half][k] * share,
                                    1e-6 * lobes[b].weight[half][k])
                            << i << " " << b;
                if (entries[b].roughness == -1) {
                    ++straight;
                    EXPECT_EQ(compensated[b].pdf[0], entries[b].pdf[0]);
                    EXPECT_NEAR(entries[b].direction.z, -woShading.z, 1e-12);
                    continue;
                }
                BsdfValuePair value;
                bsdf.evaluatePair(value, compensated[b].direction, woShading, hit.record, -1,
                                  lookupOf(hit));
                for (int half = 0; half < 2; ++half) {
                    ASSERT_NEAR(compensated[b].pdf[half], value.pdf[half], 1e-4 * value.pdf[half])
                        << i << " " << b;
                    ASSERT_NEAR(compensated[b].weight[half][3], value.value[half][3] * share,
                                1e-4 * value.value[half][3] + 1e-6)
                        << i << " " << b << " " << half;
                }
            }
            if (shares == 0) continue;
            ++split;
            if (entries[0].pdf[0] >= 1e-6 && entries[1].pdf[0] >= 1e-6)
                EXPECT_NEAR(shares, 1, 1e-5) << i;
            // The crossing alone, compensated: the sampler's crossing of the same normal.
            BsdfDrawPair crossing, chosen;
            const bool crosses =
                bsdf.sampleTransmissionPairMs(crossing, F, wo, m, hit.record, -1, lookupOf(hit));
            bsdf.sampleWithFresnelPair(chosen, F, wo, m, below1, hit.record, -1, lookupOf(hit));
            ASSERT_EQ(crosses, chosen.pdf[0] >= 1e-6 && chosen.farIor != nullptr) << i;
            if (!crosses) continue;
            EXPECT_EQ(crossing.pdf[0], chosen.pdf[0]);
            EXPECT_EQ(crossing.pdf[1], chosen.pdf[1]);
            EXPECT_EQ(crossing.weight[1][5], chosen.weight[1][5]);
        }
        EXPECT_GT(split, 250);
        if (matched) EXPECT_GT(straight, 50);
        if (!c.transmissive) EXPECT_EQ(straight, 0);
    }
}

}  // namespace
}  // namespace qm::vessa
