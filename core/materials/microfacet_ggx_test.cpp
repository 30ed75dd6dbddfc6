/*
 * Checks the microfacet lobe in two stages: what a set-up stores from material nodes, and what a
 * hit's record receives from it. The Lobe fixture builds conductor and dielectric nodes in a test
 * scene and sets one lobe up from them; AtHit adds a shading state and a record for the calls made
 * at a hit. Connected inputs are driven by a small node type whose evaluation returns a global
 * number, so a test changes the texture's answer by assigning that global. Film limits and coating
 * curves are tested directly on ThinFilm, without a scene.
 */
#include "core/materials/microfacet_ggx.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "core/materials/shading_records.h"
#include "core/testing/material_scene_test_support.h"
#include "core/testing/pair_buffer_test_support.h"
#include "core/testing/shading_hit_test_support.h"
#include "corelib/test_support.h"
#include "sdk/testing/bound_types_test_support.h"

namespace {
// What the "testReal" nodes answer.
double g_realAnswer = 0.5;
}  // namespace

// The entry points of the test type "testReal", found by name in this program.
QM_C_API bool testRealInit(const qm::vessa_sdk::interfaces::INode*, void**) {
    return true;
}
QM_C_API bool testRealFree(const qm::vessa_sdk::interfaces::INode*, void**) {
    return true;
}
// The output is declared as real, so the result is written as a double. The global is read at each
// evaluation, which lets a test change the answer without rebuilding or reconnecting nodes.
QM_C_API bool testRealEval(qm::vessa_sdk::EvalCtx*, void* out) {
    *static_cast<double*>(out) = g_realAnswer;
    return true;
}

namespace qm::vessa {
namespace {

using testing::MaterialSceneFixture;

// The lobe lives for a whole test, so a second set-up in the same test runs over what the first
// one stored and also shows whether old state is replaced.
struct Lobe : MaterialSceneFixture {
    MicrofacetGGX lobe;

    void SetUp() override {
        MaterialSceneFixture::SetUp();
        // The global outlives a test, and several tests leave NaN or infinity in it.
        g_realAnswer = 0.5;
        // The type has to be defined before texture() creates a node of it.
        vessa_sdk::testing::defineBoundTypes(
            sdk, R"({"testReal": {"outputs": {"outValue": {"type": "real"}}}})");
    }
    // A texture answering g_realAnswer.
    vessa_sdk::Output texture() { return create("testReal", "texture").output("outValue"); }

    // A conductor node of the given percent roughness and anisotropy and degrees of rotation, its
    // lobe set up from its colour.
    void colourConductor(double roughness, double anisotropy, double rotation = 0) {
        vessa_sdk::Node node = create("conductor", "metal");
        node.input("roughness").setReal(roughness);
        node.input("anisotropy").setReal(anisotropy);
        node.input("rotation").setReal(rotation);
        node.input("reflectance").setRgba(math::Rgba(0.9, 0.6, 0.3, 1));
        // The empty node at the end means no film, so these lobes start with the film cleared.
        lobe.setupColourConductor(node.input("reflectance"), node.input("roughness"),
                                  node.input("anisotropy"), node.input("rotation"),
                                  vessa_sdk::Node());
    }
    vessa_sdk::Node dielectric(double ior, double abbe) {
        vessa_sdk::Node node = create("dielectric", "glass");
        node.input("ior").setReal(ior);
        node.input("abbe").setReal(abbe);
        return node;
    }
    // Without withAbbe an empty input is passed, and the Abbe number on the node must then have no
    // effect.
    void setupDielectric(const vessa_sdk::Node& node, bool withAbbe, bool dispersive,
                         vessa_sdk::Node film = vessa_sdk::Node()) {
        lobe.setupDielectric(node.input("roughness"), node.input("anisotropy"),
                             node.input("rotation"), node.input("ior"),
                             withAbbe ? node.input("abbe") : vessa_sdk::Input(), film, dispersive);
    }
};

TEST_F(Lobe, RoughnessPairRows) {
    struct Case {
        double roughness, anisotropy, rotation;
        float x, y, radians;
    };
    // For 50 and 100 percent, c = 0.1^(1/4) = 0.5623, so the pair is 0.5 c = 0.2812 and 0.5 / c =
    // 0.8891. At full roughness 1 / c = 1.778 is limited to 1. In the last row 250 percent is
    // limited to 1 and the negative anisotropy to 0, which leaves the axes equal.
    const Case cases[] = {
        {50, 0, 30, 0.5f, 0.5f, 0},  // without anisotropy the rotation means nothing
        {50, 100, 90, 0.2811707f, 0.8891397f, float(M_PI / 2)},
        {0, 0, 0, 0.001f, 0.001f, 0},  // never exactly 0
        {100, 100, 0, 0.5623413f, 1, 0},
        {250, -20, 0, 1, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.roughness << " " << c.anisotropy);
        // The third row follows one with a rotation of 90 degrees, so it also checks that the
        // stored rotation goes back to 0.
        colourConductor(c.roughness, c.anisotropy, c.rotation);
        EXPECT_NEAR(lobe.roughness.x, c.x, 1e-6);
        EXPECT_NEAR(lobe.roughness.y, c.y, 1e-6);
        EXPECT_NEAR(lobe.rotation, c.radians, 1e-6);
        EXPECT_TRUE(lobe.roughnessIsConstant);
        EXPECT_TRUE(lobe.colourDriven);
        EXPECT_FALSE(lobe.transmissive);
        EXPECT_FALSE(lobe.dispersive);
    }
}

// The colour's reflectance at normal incidence comes back from the complex index of every bin.
TEST_F(Lobe, ColourConductorIndexGivesItsReflectance) {
    colourConductor(20, 0);
    float reflectance[kSpectralBins];
    rgbToReflectance256(reflectance, math::Vec3f(0.9f, 0.6f, 0.3f));
    // Steps of 15 reach both the first bin and the last, 255.
    for (uint32 bin = 0; bin < kSpectralBins; bin += 15) {
        const double n = lobe.iorN[bin], k = lobe.iorK[bin];
        // Fresnel reflectance at normal incidence from a medium of index 1 onto n + ik.
        const double r = ((n - 1) * (n - 1) + k * k) / ((n + 1) * (n + 1) + k * k);
        // The expected value is clamped, so a bin whose reflectance exceeds 0.999 must come back
        // as 0.999.
        EXPECT_NEAR(r, std::clamp(reflectance[bin], 0.0f, 0.999f), 1e-4) << bin;
    }
}

// Cauchy's n = A + B / lambda^2 through the bins: 1.5 at 589.3 nm and the Abbe number's spread
// (n_D - 1) / V between 486.1 and 656.3 nm.
TEST_F(Lobe, AbbeDispersion) {
    setupDielectric(dielectric(1.5, 30), true, true);
    EXPECT_TRUE(lobe.transmissive);
    EXPECT_EQ(lobe.abbe, 30);
    auto lambda = [](uint32 bin) { return 380 + 345.0 * bin / 255; };
    // Two bins are enough to solve for the two unknowns A and B. The checks below then hold the
    // solved curve to the required index and spread, and the loop holds the other bins to the same
    // curve.
    const uint32 b1 = 40, b2 = 220;
    const double l1 = lambda(b1), l2 = lambda(b2);
    const double B = (lobe.iorN[b1] - lobe.iorN[b2]) / (1 / (l1 * l1) - 1 / (l2 * l2));
    const double A = lobe.iorN[b1] - B / (l1 * l1);
    auto n = [&](double wavelength) { return A + B / (wavelength * wavelength); };
    EXPECT_NEAR(n(589.3), 1.5, 1e-4);
    // The expected spread is 0.5 / 30, about 0.0167.
    EXPECT_NEAR(n(486.1) - n(656.3), 0.5 / 30, 2e-4);
    for (uint32 bin = 0; bin < kSpectralBins; ++bin)
        EXPECT_NEAR(lobe.iorN[bin], n(lambda(bin)), 1e-5) << bin;
    // iorAt reads the bin of each wavelength.
    const WavelengthSet& set = testing::builtWavelengthSets()[0];
    for (uint32 j = 0; j < 8; ++j) EXPECT_EQ(lobe.iorAt(set, j), lobe.iorN[set.bin[j]]);
}

TEST_F(Lobe, AbbeRows) {
    struct Case {
        double abbe;
        bool withAbbe, dispersive;
        float expectedAbbe;
        bool spread;
    };
    // An Abbe number is limited to 5 to 100, and NaN falls to 5. A missing input counts as 100.
    // The fourth row keeps its 30 but stays flat, because dispersion has to be asked for as well.
    const Case cases[] = {
        {3, true, true, 5, true},     {500, true, true, 100, false}, {30, false, true, 100, false},
        {30, true, false, 30, false}, {NAN, true, true, 5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.abbe);
        setupDielectric(dielectric(1.5, c.abbe), c.withAbbe, c.dispersive);
        EXPECT_EQ(lobe.abbe, c.expectedAbbe);
        // Any dispersion shows as a difference between the two ends of the grid, since the index
        // falls steadily with wavelength.
        EXPECT_EQ(lobe.iorN[0] != lobe.iorN[255], c.spread);
        if (!c.spread) EXPECT_FLOAT_EQ(lobe.iorN[100], 1.5f);
    }
}

TEST_F(Lobe, DielectricWithoutIndexIsMarked) {
    const vessa_sdk::Node node = dielectric(1.5, 30);
    lobe.setupDielectric(node.input("roughness"), node.input("anisotropy"), node.input("rotation"),
                         vessa_sdk::Input(), vessa_sdk::Input(), vessa_sdk::Node(), false);
    // The marker is compared exactly, since setupRecord relies on its sign and on finding it at
    // whichever bin it reads.
    for (float n : lobe.iorN) EXPECT_EQ(n, MicrofacetGGX::kNoIndex);
}

TEST_F(Lobe, FilmIndexAndRange) {
    vessa_sdk::Node film = create("thinFilm", "film");
    film.input("ior").setReal(1.33);
    film.input("thickness").setReal(350);
    setupDielectric(dielectric(1.5, 30), false, false, film);
    EXPECT_FLOAT_EQ(lobe.filmIor, 1.33f);
    // A constant thickness is kept as given: the default range of 0 to 1 applies to connected
    // thicknesses and does not limit the 350.
    EXPECT_EQ(lobe.filmThickness, 350);
    EXPECT_EQ(lobe.filmMin, 0);
    EXPECT_EQ(lobe.filmMax, 1);
    EXPECT_EQ(lobe.curveCount, 0u);
    // Without a film node there is no film.
    setupDielectric(dielectric(1.5, 30), false, false);
    // The lobe still held the film from above, so this shows that a set-up without a film node
    // removes it. The maximum of 1000000 is the cleared state, distinct from the 1 that a film
    // with no thickness map gets.
    EXPECT_EQ(lobe.filmThickness, 0);
    EXPECT_EQ(lobe.filmMax, 1000000);
}

TEST(ThinFilmSet, Limits) {
    ThinFilm film;
    // Each argument but the thickness lies outside its limits: the index 20 drops to 8, the
    // minimum -5 rises to 0 and the maximum 3e6 drops to 1000000.
    film.set(20, 100, -5, 3e6f);
    EXPECT_EQ(film.filmIor, 8);
    EXPECT_EQ(film.filmMin, 0);
    EXPECT_EQ(film.filmMax, 1000000);
    // A NaN index falls to the lower limit, and a maximum below the minimum is raised to it, so
    // the range is never reversed.
    film.set(NAN, 100, 50, 10);
    EXPECT_FLOAT_EQ(film.filmIor, 0.1f);
    EXPECT_EQ(film.filmMin, 50);
    EXPECT_EQ(film.filmMax, 50);
    film.clear();
    EXPECT_EQ(film.filmThickness, 0);
    EXPECT_EQ(film.filmMax, 1000000);
}

// A buffer of (wavelength, value) pairs that the test keeps alive.
using Pairs = testing::PairBuffer;

// `columns` angle samples at wavelengths 380 and 725: column c holds base + c.
Pairs curves(uint32 columns, double base) {
    // The pairs run through all columns of one wavelength before the next: curves(3, 0) gives
    // (380, 0), (380, 1), (380, 2), (725, 0) and so on. A column has the same value at both
    // wavelengths, so its resampled block is flat and each bin has a known answer.
    Pairs pairs;
    for (double wavelength : {380.0, 725.0})
        for (uint32 c = 0; c < columns; ++c) {
            pairs.values.push_back(wavelength);
            pairs.values.push_back(base + c);
        }
    return pairs;
}

TEST(CoatingCurves, ColumnsBecomeBlocksAndTransmittanceInterpolatesByAngle) {
    ThinFilm film;
    // The bases 0, 10 and 20 keep the three sets apart, so a swapped set would show in the values.
    const Pairs erc = curves(3, 0), irc = curves(3, 10), tc = curves(3, 20);
    film.setCoatingCurves(3, 3, 3, erc.buffer(), irc.buffer(), tc.buffer(), "coat");
    ASSERT_EQ(film.curveCount, 3u);
    EXPECT_EQ(film.ercCurves[1].values[0], 1);
    // Column 2 of the second set holds 10 + 2, read at the last bin to check that the block is
    // filled to its end.
    EXPECT_EQ(film.ircCurves[2].values[255], 12);
    MicrofacetGGX lobe;
    lobe.setCoatingCurves(3, 3, 3, erc.buffer(), irc.buffer(), tc.buffer(), "coat");
    const uint32 bins[8] = {0, 30, 60, 90, 120, 150, 200, 255};
    float out[8];
    struct Row {
        float cosine, expected;
    };
    // 0 to 90 degrees over three samples: 45 degrees is the middle one, 67.5 half way on.
    const Row rows[] = {
        {1, 20}, {0, 22}, {float(std::cos(M_PI / 4)), 21}, {float(std::cos(3 * M_PI / 8)), 21.5f}};
    for (const Row& row : rows) {
        // The angle is scaled to a position among the samples: 67.5 degrees is 0.75 of the quarter
        // turn, times 2 gives 1.5, which lies half way between 21 and 22. A cosine of 0 lands on
        // the last sample, which has no next one to blend with.
        ASSERT_TRUE(lobe.transmittanceAt(out, bins, row.cosine));
        for (float v : out) EXPECT_NEAR(v, row.expected, 1e-4) << row.cosine;
    }
}

TEST(CoatingCurves, UnusableColumnsGiveNoCurves) {
    struct Case {
        const char* name;
        uint64 erc, irc, tc;
        uint32 samples;
    };
    // In the first row only the counts disagree, while the buffers hold three columns. In the last
    // the counts agree but the buffers are empty.
    const Case cases[] = {
        {"unequal column counts", 3, 2, 3, 3},
        {"no columns", 0, 0, 0, 3},
        {"fewer pairs than columns", 3, 3, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ThinFilm film;
        const Pairs pairs = curves(c.samples, 0);
        film.setCoatingCurves(c.erc, c.irc, c.tc, pairs.buffer(), pairs.buffer(), pairs.buffer(),
                              "coat");
        EXPECT_EQ(film.curveCount, 0u);
        EXPECT_TRUE(film.tcCurves.empty());
        // A lobe that was given no curves reports false, so callers must check the result before
        // they read out.
        MicrofacetGGX lobe;
        float out[8];
        const uint32 bins[8] = {};
        EXPECT_FALSE(lobe.transmittanceAt(out, bins, 0.5f));
    }
}

// ---- At a hit ----

struct AtHit : Lobe {
    // The record keeps pointers to the state and to eta, so all of them are members and live as
    // long as each other.
    ShadingState state;
    MicrofacetRecord record;
    float eta[8] = {1, 1, 1, 1, 1, 1, 1, 1};

    AtHit() {
        // setupRecord dereferences the state and its wavelength set without a check, so both are
        // in place before any test body runs.
        state.spectral = &testing::builtWavelengthSets()[0];
        record.state = &state;
    }
    // Writes the stored pair directly, past any node. The constant flag makes roughnessAt return
    // it untouched even if a context is set.
    void constantPair(float x, float y) {
        lobe.roughness = {x, y};
        lobe.roughnessIsConstant = true;
    }
};

TEST_F(AtHit, RoughnessFloorRows) {
    struct Case {
        float floor, x, y, expectedX, expectedY;
    };
    // At a floor of 0.3 the blend weight is 0.6^2 = 0.36; 0.05 is first lifted to 0.1 and becomes
    // 0.64 * 0.1 + 0.36 * 0.3 = 0.172. At 0.75 the weight is 0.5^2 = 0.25: 0.9 becomes 0.925, 0.2
    // just takes the floor, and 0.6 becomes 0.75 * 0.75 + 0.25 = 0.8125.
    const Case cases[] = {
        {0.05f, 0.01f, 0.2f, 0.05f, 0.2f},
        {0.3f, 0.05f, 0.6f, 0.172f, 0.6f},
        {0.75f, 0.9f, 0.2f, 0.925f, 0.75f},
        {0.75f, 0.6f, 0.99f, 0.8125f, 1},  // raised past 0.99: a fully rough axis
        {0, 0.3f, 0.4f, 0.3f, 0.4f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.floor << " " << c.x << " " << c.y);
        constantPair(c.x, c.y);
        state.roughnessFloor = c.floor;
        lobe.setupRecord(record, eta, nullptr, 3);
        EXPECT_NEAR(record.roughness.x, c.expectedX, 1e-6);
        EXPECT_NEAR(record.roughness.y, c.expectedY, 1e-6);
        // Smoothness is taken from the pair before the floor is applied, so it describes the
        // surface and not the path.
        EXPECT_NEAR(record.smoothness, 1 - 0.99f * std::max(c.x, c.y), 1e-6);
        EXPECT_FALSE(record.lambertian);
        EXPECT_EQ(record.heroIndex, 3);
    }
}

// A path that allows no gloss sees an opaque lobe as a Lambertian one of its colour's
// reflectance, unless lobes are blended there.
TEST_F(AtHit, FullFloorWithoutBlendIsLambertian) {
    colourConductor(10, 0);
    // The fallback needs all of this: an opaque lobe without a table, a floor of at least 1 and no
    // blend.
    state.roughnessFloor = 1;
    state.lobeBlend = 0;
    lobe.setupRecord(record, eta, nullptr, 0);
    EXPECT_TRUE(record.lambertian);
    EXPECT_EQ(record.roughness.x, 1);
    EXPECT_FLOAT_EQ(record.smoothness, 0.01f);
    float expected[8];
    // In the Lambertian case the colour field holds reflectances, whereas the second half of this
    // test finds refractive indices in the same field.
    reflectanceFromRgb(expected, math::Vec3f(0.9f, 0.6f, 0.3f), *state.spectral);
    for (int j = 0; j < 8; ++j) EXPECT_FLOAT_EQ(record.colour[j], expected[j]);

    // With a blend the lobe stays a microfacet one, but its pair is set to 1 without evaluating
    // the roughness inputs.
    state.lobeBlend = 1;
    lobe.setupRecord(record, eta, nullptr, 0);
    EXPECT_FALSE(record.lambertian);
    EXPECT_EQ(record.roughness.x, 1);
    EXPECT_EQ(record.roughness.y, 1);
    // The conductor's own index at the wavelengths' bins.
    EXPECT_EQ(record.etaFar, record.colour);
    EXPECT_EQ(record.kSpectrum, record.colour2);
    for (int j = 0; j < 8; ++j) EXPECT_EQ(record.colour[j], lobe.iorN[state.spectral->bin[j]]);
}

TEST_F(AtHit, TransmissiveIndices) {
    setupDielectric(dielectric(1.5, 20), true, true);
    state.roughnessFloor = 0;
    lobe.setupRecord(record, eta, nullptr, 0);
    for (int j = 0; j < 8; ++j) {
        EXPECT_EQ(record.colour[j], lobe.iorN[state.spectral->bin[j]]);
        EXPECT_EQ(record.colour2[j], 0);
    }
    // Without a far side from the caller the pointer leads into the record's own colour array, so
    // it is valid only as long as the record is.
    EXPECT_EQ(record.etaFar, record.colour);
    EXPECT_EQ(record.etaView, eta);
    EXPECT_EQ(record.kSpectrum, nullptr);
    const float far[8] = {1.2f, 1.2f, 1.2f, 1.2f, 1.2f, 1.2f, 1.2f, 1.2f};
    lobe.setupRecord(record, eta, far, 0);
    // The caller's array is referenced, not copied, hence the comparison of pointers.
    EXPECT_EQ(record.etaFar, far);
    // A lobe without a scalar index takes the view side's.
    const vessa_sdk::Node node = dielectric(1.5, 30);
    lobe.setupDielectric(node.input("roughness"), node.input("anisotropy"), node.input("rotation"),
                         vessa_sdk::Input(), vessa_sdk::Input(), vessa_sdk::Node(), false);
    // The kNoIndex marker makes setupRecord copy the view side's indices, which are all 1 here.
    lobe.setupRecord(record, eta, nullptr, 0);
    for (float n : record.colour) EXPECT_EQ(n, 1);
}

// Connected inputs evaluate at the hit; values a texture can give that are not numbers fall to
// the unconnected clamps, so no width or rotation is NaN.
TEST_F(AtHit, ConnectedInputsAndTheirNonFiniteValues) {
    vessa_sdk::Node node = create("conductor", "metal");
    // One texture drives all three inputs, so each row's value arrives as the roughness, the
    // anisotropy and the rotation at once.
    const vessa_sdk::Output answer = texture();
    for (const char* name : {"roughness", "anisotropy", "rotation"})
        ASSERT_TRUE(connect(node.input(name), answer)) << name;
    g_realAnswer = 0;  // the rotation the set-up stores, which a hit without anisotropy keeps
    lobe.setupColourConductor(node.input("reflectance"), node.input("roughness"),
                              node.input("anisotropy"), node.input("rotation"), vessa_sdk::Node());
    EXPECT_FALSE(lobe.roughnessIsConstant);
    PathEvalCtx ctx;
    state.ctx = &ctx;
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float value, x, y, radians;
    };
    const float c = std::sqrt(std::sqrt(1 - 0.9f * 0.25f));
    // At a hit the values are fractions, not percent, and the rotation is a fraction of a turn, so
    // 0.25 gives a quarter turn. Positive infinity is limited to 1 for roughness and anisotropy,
    // where 1 / c is limited to 1 again, while an infinite rotation reads as 0.
    const Case cases[] = {
        {0.25f, 0.25f * c, 0.25f / c, 0.25f * 6.2831855f},
        {NAN, 0.001f, 0.001f, 0},  // NaN reads 0: no anisotropy, the smallest roughness
        {inf, std::sqrt(std::sqrt(0.1f)), 1, 0},  // the largest roughness and anisotropy
        {-inf, 0.001f, 0.001f, 0},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.value);
        g_realAnswer = row.value;
        float2 pair;
        const float rotation = lobe.roughnessAt(pair, ctx);
        EXPECT_NEAR(pair.x, row.x, 1e-6);
        EXPECT_NEAR(pair.y, row.y, 1e-6);
        EXPECT_NEAR(rotation, row.radians, 1e-6);
        // A floor between 0.1 and 0.5 sends the pair through the blending branch, which must keep
        // it finite as well.
        state.roughnessFloor = 0.2f;
        lobe.setupRecord(record, eta, nullptr, 0);
        EXPECT_TRUE(std::isfinite(record.roughness.x));
        EXPECT_TRUE(std::isfinite(record.roughness.y));
        EXPECT_TRUE(std::isfinite(record.rotation));
        EXPECT_TRUE(std::isfinite(record.smoothness));
    }
}

TEST_F(AtHit, ConnectedFilmThicknessSpansTheRange) {
    vessa_sdk::Node film = create("thinFilm", "film");
    ASSERT_TRUE(connect(film.input("thickness"), texture()));
    setupDielectric(dielectric(1.5, 30), false, false, film);
    // The texture is not a thicknessMap, so the set-up left the range at 0 to 1; a wider one is
    // written in directly.
    lobe.filmMin = 100;
    lobe.filmMax = 500;
    PathEvalCtx ctx;
    state.ctx = &ctx;
    const float inf = std::numeric_limits<float>::infinity();
    // The thickness is (1 - t) * 100 + t * 500, so 0.5 gives 300. Answers outside 0 to 1 must end
    // at the nearer end of the range, and NaN at the minimum.
    const float rows[][2] = {{0.5f, 300}, {NAN, 100}, {inf, 500}, {-inf, 100}, {2, 500}};
    for (const auto& row : rows) {
        g_realAnswer = row[0];
        lobe.setupRecord(record, eta, nullptr, 0);
        EXPECT_FLOAT_EQ(record.filmThickness, row[1]) << row[0];
    }
}

TEST_F(Lobe, FilmIndexFromAnotherNodeIsRefusedWithAWarning) {
    vessa_sdk::Node film = create("thinFilm", "film");
    film.input("ior").setReal(1.4);
    // The connection outweighs the constant 1.4 set before it, so the set-up looks at the source
    // node's type.
    ASSERT_TRUE(connect(film.input("ior"), texture()));
    const std::string log = qm::testing::consoleOutputOf(
        [&] { setupDielectric(dielectric(1.5, 30), false, false, film); });
    EXPECT_NE(log.find("expected complexIor node at"), std::string::npos) << log;
    // The message gives the name of the source node, which is texture, and not its type testReal.
    EXPECT_NE(log.find("found texture"), std::string::npos) << log;
}

}  // namespace
}  // namespace qm::vessa
