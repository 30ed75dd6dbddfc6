// The random-walk entry: the fitted single-scattering albedo, the medium coefficients it hands to
// the path (with the radius floor and what a file's NaN or negative numbers become), and the
// cosine entry lobe that lives only below the surface, in both precisions.
#include "core/materials/bssdf_rw.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/testing/bsdf_test_support.h"
#include "core/testing/material_scene_test_support.h"

namespace qm::vessa {
namespace {

constexpr double kUnreadable = std::numeric_limits<double>::quiet_NaN();

struct Subsurface : testing::MaterialSceneFixture {
    vessa_sdk::Node node() { return create("subsurface", nullptr); }

    // The lobe set up at a hit of the render's first wavelength set, the view straight above.
    void setUp(const vessa_sdk::Node& from, const float* etaFar = nullptr) {
        bssdf.setupFromNode(from);
        ShadingState& s = state();
        s.spectral = &testing::builtWavelengthSets()[0];
        s.ctx = &ctx;
        s.woLocal = float3(0, 0, 1);
        bssdf.setup(&record(), s, viewIor, etaFar, 0, true);
    }
    ShadingState& state() { return block.state(); }
    BssdfRecord& record() { return state().record<BssdfRecord>(); }
    // The spectral value of a grey colour at the hit's wavelengths.
    float spectralGrey(float grey, int k) {
        float out[8];
        reflectanceFromRgb(out, math::Vec3f(grey, grey, grey), *state().spectral);
        return out[k];
    }

    BssdfRW bssdf;
    PathEvalCtx ctx;
    float viewIor[8] = {1.5f, 1.5f, 1.5f, 1.5f, 1.5f, 1.5f, 1.5f, 1.5f};
    testing::StateBlock block{ShadingState::kHeaderSize + BssdfRW::kRecordSize};
};

TEST(SingleScatteringAlbedo, FitsTheWalksAlbedo) {
    EXPECT_NEAR(singleScatteringAlbedo(1), 1 - std::exp(-6.80023), 1e-6);
    EXPECT_NEAR(singleScatteringAlbedo(1), 0.998887, 1e-6);
    EXPECT_EQ(singleScatteringAlbedo(0), 0);
    // A walk of many bounces needs a single-scattering albedo at least its own, rising with it
    // (the fit stays just below 1 at the white end).
    float previous = 0;
    for (int i = 1; i <= 100; ++i) {
        const float a = singleScatteringAlbedo(i / 100.0f);
        EXPECT_GT(a, previous) << i;
        if (i < 100) EXPECT_GE(a, i / 100.0f) << i;
        previous = a;
    }
}

TEST_F(Subsurface, PublishesExtinctionAndScatteringOfTheMedium) {
    vessa_sdk::Node n = node();
    n.input("color").setRgba(math::Rgba(1, 1, 1, 1));
    n.input("radius").setRgba(math::Rgba(0.5, 0.5, 0.5, 1));
    n.input("scale").setReal(2);
    n.input("anisotropy").setReal(0.25);
    setUp(n);
    const ShadingState& s = state();
    EXPECT_TRUE(s.flags & ShadingState::kSubsurface);
    EXPECT_EQ(s.interfaceKind, 1);
    EXPECT_FLOAT_EQ(s.interfaceValue, 0.25f);
    EXPECT_EQ(s.interfaceSpectra[0], record().sigmaT);
    EXPECT_EQ(s.interfaceSpectra[1], record().sigmaS);
    EXPECT_EQ(record().etaView, viewIor);
    EXPECT_EQ(record().etaFar, record().viewIor.ior);
    EXPECT_EQ(record().kSpectrum, nullptr);
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(record().viewIor.ior[k], 1.5f);
        // A mean free path of radius x scale centimetres.
        EXPECT_FLOAT_EQ(record().sigmaT[k], 1 / (spectralGrey(0.5f, k) * 0.02f)) << k;
        EXPECT_FLOAT_EQ(record().sigmaS[k],
                        record().sigmaT[k] * singleScatteringAlbedo(spectralGrey(1, k)))
            << k;
        EXPECT_FLOAT_EQ(record().albedo[k], spectralGrey(1, k)) << k;
    }
}

TEST_F(Subsurface, AFarSpectrumLeavesTheMediumUnset) {
    const float far[8] = {1.33f, 1.33f, 1.33f, 1.33f, 1.33f, 1.33f, 1.33f, 1.33f};
    state().interfaceSpectra[0] = state().interfaceSpectra[1] = far;
    setUp(node(), far);
    EXPECT_EQ(record().etaFar, far);
    EXPECT_EQ(state().interfaceSpectra[0], nullptr);
    EXPECT_EQ(state().interfaceSpectra[1], nullptr);
    EXPECT_EQ(state().interfaceKind, 1);
}

// A radius of 0 is the shortest path the floor allows, whatever the scale; a file's NaN or
// negative radius or scale is no length either, and every coefficient stays a number.
TEST_F(Subsurface, RadiusFloorHoldsForZeroNaNAndNegativeLengths) {
    struct Row {
        double radius, scale;
    };
    for (const Row& row : {Row{0, 0.1}, Row{0, 0}, Row{0, 1000}, Row{kUnreadable, 0.1},
                           Row{-1, 0.1}, Row{1, kUnreadable}, Row{1, -3}, Row{1, 0}}) {
        vessa_sdk::Node n = node();
        n.input("radius").setRgba(math::Rgba(row.radius, row.radius, row.radius, 1));
        n.input("scale").setReal(row.scale);
        setUp(n);
        EXPECT_GE(bssdf.scale, 0) << row.radius << " " << row.scale;
        for (int k = 0; k < 8; ++k) {
            EXPECT_EQ(record().sigmaT[k], 1e6f) << row.radius << " " << row.scale << " " << k;
            EXPECT_FALSE(std::isnan(record().sigmaS[k]));
        }
    }
}

TEST_F(Subsurface, ConstantsAreClampedAndNaNReadsAsZero) {
    vessa_sdk::Node n = node();
    n.input("color").setRgba(math::Rgba(3, kUnreadable, 0.25, 1));
    n.input("radius").setRgba(math::Rgba(2, 0.5, kUnreadable, 1));
    n.input("anisotropy").setReal(1);
    setUp(n);
    EXPECT_EQ(bssdf.colour, math::Vec3f(1, 0, 0.25f));
    EXPECT_EQ(bssdf.radius, math::Vec3f(1, 0.5f, 0));
    EXPECT_FLOAT_EQ(bssdf.anisotropy, 0.999999f);
    n.input("anisotropy").setReal(kUnreadable);
    setUp(n);
    EXPECT_EQ(bssdf.anisotropy, 0);
}

// A connected colour that evaluates to NaN at a hit gives no albedo, not a NaN medium.
TEST_F(Subsurface, ConnectedNaNColourGivesNoScattering) {
    vessa_sdk::Node n = node();
    ASSERT_TRUE(connect(n.input("color"), create("testColour", "c").output("outColor")));
    testing::testNodeAnswers().colour = math::Rgba(kUnreadable, kUnreadable, kUnreadable, 1);
    setUp(n);
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(record().albedo[k], 0) << k;
        EXPECT_EQ(record().sigmaS[k], 0) << k;
    }
}

TEST_F(Subsurface, EntryLobeLivesBelowTheSurfaceOnly) {
    setUp(node());
    struct Row {
        float3 wi;
        float pdf;
    };
    const float c = std::sqrt(0.5f);
    for (const Row& row :
         {Row{float3(0, 0, 1), 0}, Row{float3(c, 0, c), 0}, Row{float3(1, 0, 0), 0},
          Row{float3(1, 0, -5e-7f), 0}, Row{float3(0, 0, -1), float(1 / M_PI)},
          Row{float3(0, c, -c), float(c / M_PI)}}) {
        BsdfValue value;
        bssdf.evaluate(value, row.wi);
        EXPECT_NEAR(value.pdf, row.pdf, 1e-7) << row.wi.z;
        MaterialEvaluateOld::Entry pair{};
        const bool below = row.pdf > 0;
        EXPECT_EQ(bssdf.evaluatePair(pair, wide(row.wi), double3(0, 0.6, 0.8)), below);
        if (!below) continue;
        EXPECT_NEAR(pair.forwardPdf, row.pdf, 1e-7);
        EXPECT_NEAR(pair.reversePdf, 0.8 / M_PI, 1e-12);
        for (int k = 0; k < 8; ++k) {
            EXPECT_EQ(value.value[k], 1);
            EXPECT_EQ(pair.value[k], 1);
            EXPECT_EQ(pair.weight[k], 1);
        }
    }
}

TEST_F(Subsurface, EntrySamplesGoIntoTheMedium) {
    setUp(node());
    BsdfDraw out;
    bssdf.sampleEntry(out, record(), {1, 0.3f});
    EXPECT_EQ(out.pdf, 0) << "u0 = 1 lies on the horizon";
    bssdf.sampleEntry(out, record(), {0, 0.7f});
    EXPECT_NEAR(out.pdf, 1 / M_PI, 1e-7);
    EXPECT_NEAR(out.direction.z, -1, 1e-7);
    EXPECT_EQ(out.farIor, record().viewIor.ior);
    EXPECT_EQ(out.roughness, 0);
    EXPECT_EQ(out.lobe, 255);
    for (float w : out.weight) EXPECT_EQ(w, 1);

    BsdfSampleOld::Entry pair{};
    EXPECT_FALSE(bssdf.sampleEntryPair(pair, record(), {0.36, 0.25}, true)) << "draws nothing";
    ASSERT_TRUE(bssdf.sampleEntryPair(pair, record(), {0.36, 0.25}, false));
    EXPECT_NEAR(pair.direction.x, -0.6, 1e-12);
    EXPECT_NEAR(pair.direction.y, 0, 1e-12);
    EXPECT_NEAR(pair.direction.z, -0.8, 1e-12);
    EXPECT_NEAR(pair.forwardPdf, 0.8 / M_PI, 1e-12);
    EXPECT_EQ(pair.reversePdf, 0);
    EXPECT_EQ(pair.continuation, reinterpret_cast<const InterfaceRecord*>(record().viewIor.ior));

    // The directions follow |cos| / pi over the lower hemisphere.
    StandardRandomManager random = testing::seededRandom(41);
    testing::expectDirectionsFollow(
        [&](float3& d) {
            BsdfDraw drawn;
            bssdf.sampleEntry(drawn, record(), random.sample2DFloat());
            d = drawn.direction;
            return drawn.pdf > 0;
        },
        [](const float3& d) { return std::max(0.0f, -d.z) / M_PI; }, 20, 12, 200000,
        VESSA_MATERIALS_TESTDATA, true);
}

}  // namespace
}  // namespace qm::vessa
