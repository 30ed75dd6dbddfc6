// The volumetric material read from real nodes: the densities, colours, priority and anisotropy
// it keeps (with the limits a scene's NaN or negative values take), the medium it reports, the
// hit it sets up, and the straight crossing of its surface.
#include "core/materials/material_volumetric.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "core/materials/material_lambert.h"
#include "core/materials/medium_record.h"
#include "core/testing/material_scene_test_support.h"
#include "core/testing/shading_hit_test_support.h"
#include "core/world/material_makers.h"

namespace qm::vessa {
namespace {

using testing::HitBench;
using testing::ScriptedRandom;

constexpr double kNaNInput = std::numeric_limits<double>::quiet_NaN();

// Supplies fresh fog nodes and one fixed wavelength set, so expected and actual spectra are always
// compared at the same eight wavelengths.
struct Volumetric : testing::MaterialSceneFixture {
    vessa_sdk::Node fog() { return create("volumetricMaterial", nullptr); }
    const WavelengthSet& wavelengths() const { return testing::builtWavelengthSets()[3]; }
    // The colour's spectrum at the test's wavelengths.
    void spectrumOf(float (&out)[8], const math::Vec3f& rgb) const {
        // Uses the same conversion as the material, so the tests check densities, limits and
        // complements rather than the RGB basis itself.
        reflectanceFromRgb(out, rgb, wavelengths());
    }
};

// Sends each row through a real node, the constructor, an update and coefficients, so a limit that
// holds in the kept fields is also seen to hold in the spectra.
TEST_F(Volumetric, ReadsDensitiesColoursAndPriorityWithTheirLimits) {
    struct Row {
        const char* what;
        double scatteringDensity, absorptionDensity, priority, anisotropy;
        math::Vec3f absorptionColour;
        float wantScattering, wantAbsorption;
        int32 wantPriority;
        float wantAnisotropy;
        math::Vec3f wantComplement;
    };
    const math::Vec3f white(1, 1, 1), black(0, 0, 0);
    // In the row "black absorbs", densities 50 and 20 become 5 and 2. In "grey", the components
    // 0.25, 0.5 and 2 leave complements 0.75, 0.5 and 0. Priorities of 2e6 and -2e6 are held to a
    // million either way before the shift, giving 101000000 and 99000000.
    const Row rows[] = {
        // A node's densities are read at a tenth; the scattering floor applies after that.
        {"defaults", 1, 0, 0, 0, white, 0.1f, 0, 100000000, 0, black},
        {"no scattering", 0, 0, 5, 0, white, 1e-5f, 0, 100000005, 0, black},
        {"black absorbs", 50, 20, 0, 0.5, black, 5, 2, 100000000, 0.5f, white},
        {"grey", 1, 3, 0, -0.25, {0.25f, 0.5f, 2}, 0.1f, 0.3f, 100000000, -0.25f, {0.75f, 0.5f, 0}},
        {"beyond the priority clamp", 1, 0, 2e6, 3, white, 0.1f, 0, 101000000, 1, black},
        {"below the priority clamp", 1, 0, -2e6, -3, white, 0.1f, 0, 99000000, -1, black},
        {"negative densities", -7, -4, 0, 0, white, 1e-5f, 0, 100000000, 0, black},
        {"NaN densities", kNaNInput, kNaNInput, 0, kNaNInput, white, 1e-5f, 0, 100000000, 0, black},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        vessa_sdk::Node node = fog();
        node.input("scatteringDensity").setReal(row.scatteringDensity);
        node.input("absorptionDensity").setReal(row.absorptionDensity);
        // The column is a double so that 2e6 can be written plainly; the input itself takes an
        // integer.
        node.input("priority").setInt(int64(row.priority));
        node.input("anisotropy").setReal(row.anisotropy);
        node.input("absorptionColor")
            .setRgba(math::Rgba(row.absorptionColour.x, row.absorptionColour.y,
                                row.absorptionColour.z, 1));
        MaterialVolumetric m(node);
        EXPECT_FLOAT_EQ(m.scatteringDensity, row.wantScattering);
        EXPECT_FLOAT_EQ(m.absorptionDensity, row.wantAbsorption);
        EXPECT_EQ(m.priority, row.wantPriority);
        EXPECT_FLOAT_EQ(m.anisotropy, row.wantAnisotropy);
        EXPECT_EQ(m.absorptionComplement, row.wantComplement);
        // Updates read the priority afresh rather than shifting it again.
        ASSERT_TRUE(m.update(node));
        // A repeated shift would show here as 200000000 in the first row.
        EXPECT_EQ(m.priority, row.wantPriority);

        float scattering[8], extinction[8], colour[8], complement[8];
        // An empty context is enough, because no input is connected and coefficients uses only the
        // kept constants.
        PathEvalCtx ctx;
        m.coefficients(scattering, extinction, ctx, wavelengths());
        // No row sets the scattering colour, so the expected spectrum starts from the one the
        // material read.
        spectrumOf(colour, m.scatteringColour);
        spectrumOf(complement, row.wantComplement);
        for (int j = 0; j < 8; ++j) {
            EXPECT_FLOAT_EQ(scattering[j], row.wantScattering * colour[j]) << j;
            // Adds the scattering just checked above, so a failure here points to the absorption
            // term.
            EXPECT_FLOAT_EQ(extinction[j], row.wantAbsorption * complement[j] + scattering[j]);
            EXPECT_FALSE(std::isnan(extinction[j]));
        }
    }
}

// The absorption density of 40 becomes 4, and the scattering density of 0 becomes the floor 1e-5,
// small enough to leave the absorption clearly visible in the difference.
TEST_F(Volumetric, WhiteAbsorbsNothingAndBlackTheWholeDensity) {
    vessa_sdk::Node node = fog();
    node.input("scatteringDensity").setReal(0);
    node.input("absorptionDensity").setReal(40);
    float scattering[8], extinction[8];
    PathEvalCtx ctx;
    node.input("absorptionColor").setRgba(math::Rgba(1, 1, 1, 1));
    // The material is built after the colour is set, because an unconnected colour is read only on
    // construction or update.
    MaterialVolumetric(node).coefficients(scattering, extinction, ctx, wavelengths());
    // Exact equality holds because the complement of white is zero, so the absorption term adds
    // nothing.
    for (int j = 0; j < 8; ++j) EXPECT_EQ(extinction[j], scattering[j]);
    node.input("absorptionColor").setRgba(math::Rgba(0, 0, 0, 1));
    MaterialVolumetric(node).coefficients(scattering, extinction, ctx, wavelengths());
    // The basis turns a white complement into a flat spectrum of 1 within its fit.
    for (int j = 0; j < 8; ++j) EXPECT_NEAR(extinction[j] - scattering[j], 4, 4e-3) << j;
}

// Covers the fields that read sets over the common ones, then the maker registered for this class.
TEST_F(Volumetric, SetsMaterialBaseFieldsAndPriorityAfterReadCommon) {
    vessa_sdk::Node node = fog();
    // Comes back as 0.4 from opacity below, a hundredth of the node's value.
    node.input("opacity").setReal(40);
    MaterialVolumetric m(node);
    EXPECT_EQ(m.smoothnessMin, 0);
    EXPECT_EQ(m.smoothnessMax, 0);
    // Masking with both flags checks in one step that see-through is set and clear-thin is not.
    EXPECT_EQ(m.kindFlags & (Material::kSeeThrough | Material::kClearThin), Material::kSeeThrough);
    EXPECT_EQ(m.layerFlag, 1);
    // The sixteen floats are the record's two spectra of eight; a field added to HitRecord must be
    // counted here too.
    EXPECT_EQ(m.shadingRecordSize,
              ShadingState::kHeaderSize + 16 * sizeof(float) + sizeof(InterfaceRecord));
    EXPECT_TRUE(m.isVolumetric());
    m.prepare();
    EXPECT_TRUE(m.isPrepared());
    float tint[8];
    PathEvalCtx ctx;
    EXPECT_FLOAT_EQ(m.opacity(tint, ctx), 0.4f);
    for (float t : tint) EXPECT_EQ(t, 1);

    // A NaN priority saturates as every material's does.
    node.input("priority").setReal(kNaNInput);
    // A surface material read from the same node supplies the unshifted priority, so the saturated
    // value need not be spelled out.
    const MaterialLambert lambert(node);
    EXPECT_EQ(MaterialVolumetric(node).priority, lambert.priority + 100000000);

    // The factory's maker is this class's.
    const MaterialMaker maker = materialMaker(MaterialClass::Volumetric);
    ASSERT_TRUE(maker.make && maker.update);
    const std::unique_ptr<Material> made = maker.make(node);
    // A null result would mean the maker built some other class, which its update could not cast
    // to this one.
    EXPECT_NE(dynamic_cast<MaterialVolumetric*>(made.get()), nullptr);
    EXPECT_TRUE(maker.update(*made, MaterialUpdate()));
}

// Checks that connected inputs are asked at evaluation time and then scaled and limited like
// constants: 30 becomes 3 and 70 becomes 7.
TEST_F(Volumetric, ConnectedInputsAreEvaluatedAtTheHit) {
    vessa_sdk::Node node = fog();
    // Both colour nodes give this one answer, so the absorption complement to expect is 0.8, 0.6,
    // 0.4.
    testing::testNodeAnswers().colour = math::Rgba(0.2, 0.4, 0.6, 1);
    ASSERT_TRUE(
        connect(node.input("scatteringColor"), create("testColour", "s").output("outColor")));
    ASSERT_TRUE(
        connect(node.input("absorptionColor"), create("testColour", "a").output("outColor")));
    ASSERT_TRUE(connect(node.input("scatteringDensity"), number(30)));
    ASSERT_TRUE(connect(node.input("absorptionDensity"), number(70)));
    // Built only after the connections are made, since the constructor keeps the inputs that
    // coefficients consults.
    const MaterialVolumetric m(node);
    float scattering[8], extinction[8], colour[8], complement[8];
    PathEvalCtx ctx;
    m.coefficients(scattering, extinction, ctx, wavelengths());
    spectrumOf(colour, {0.2f, 0.4f, 0.6f});
    spectrumOf(complement, {0.8f, 0.6f, 0.4f});
    for (int j = 0; j < 8; ++j) {
        EXPECT_NEAR(scattering[j], 3 * colour[j], 1e-5) << j;
        EXPECT_NEAR(extinction[j], 7 * complement[j] + 3 * colour[j], 1e-5) << j;
    }

    // A NaN colour counts as black: it scatters nothing and absorbs the whole density, and the
    // coefficients stay numbers.
    testing::testNodeAnswers().colour = math::Rgba(kNaNInput, kNaNInput, kNaNInput, 1);
    // The material is neither rebuilt nor updated after the answer changes, so the new result
    // shows that each call evaluates the colour again.
    m.coefficients(scattering, extinction, ctx, wavelengths());
    for (int j = 0; j < 8; ++j) {
        EXPECT_EQ(scattering[j], 0);
        // Complement 1 times density 7, with a thousandth allowed for the basis not being exactly
        // flat.
        EXPECT_NEAR(extinction[j], 7, 7e-3) << j;
    }
}

// Compares both ways of reporting the medium with coefficients itself. Here the scattering density
// is the default 1 read as 0.1, and the absorption density is 10 read as 1.
TEST_F(Volumetric, ReportsItsInteriorAndAttenuation) {
    vessa_sdk::Node node = fog();
    node.input("scatteringColor").setRgba(math::Rgba(0.9, 0.3, 0.1, 1));
    node.input("absorptionColor").setRgba(math::Rgba(0.5, 0.5, 0.5, 1));
    node.input("absorptionDensity").setReal(10);
    node.input("anisotropy").setReal(0.7);
    const MaterialVolumetric m(node);
    PathEvalCtx ctx;
    MediumRecord record;
    m.interiorMedium(record, ctx, wavelengths());
    // The four flags that interiorMedium combines, as one number, so a change to any flag's value
    // shows up here.
    EXPECT_EQ(record.flags, 387);
    EXPECT_FLOAT_EQ(record.anisotropy, 0.7f);
    float scattering[8], extinction[8], attenuation[8];
    m.coefficients(scattering, extinction, ctx, wavelengths());
    ASSERT_TRUE(m.mediumAttenuation(attenuation, ctx, wavelengths()));
    for (int j = 0; j < 8; ++j) {
        EXPECT_EQ(record.indices[j], 1);
        // Exact comparison is right, as both sides come from the same calculation on the same
        // inputs.
        EXPECT_EQ(record.extinction[j], extinction[j]);
        EXPECT_EQ(record.scattering[j], scattering[j]);
        EXPECT_FLOAT_EQ(record.albedo[j], scattering[j] / extinction[j]);
        EXPECT_EQ(attenuation[j], extinction[j]);
    }
    // The surface is index-matched to whatever surrounds it.
    const float around[8] = {1.1f, 1.2f, 1.3f, 1.4f, 1.5f, 1.6f, 1.7f, 1.8f};
    float behind[8];
    // The eight indices all differ, so a constant or a misplaced element would be caught.
    ASSERT_TRUE(m.ior(behind, around, ctx, wavelengths()));
    for (int j = 0; j < 8; ++j) EXPECT_EQ(behind[j], around[j]);
}

// Sets up two hits on one bench, first entering the medium and then leaving it, and crosses the
// surface in between.
TEST_F(Volumetric, HitAnnouncesTheMediumUnlessThePathLeavesIt) {
    vessa_sdk::Node node = fog();
    node.input("anisotropy").setReal(-0.4);
    MaterialVolumetric m(node);
    m.prepare();
    HitBench bench(m, 3);
    // Indices from 1.30 to 1.37 tell a real copy of the outside record from the fallback of 1.
    for (int k = 0; k < 8; ++k) bench.outside.ior[k] = 1.3f + 0.01f * k;
    ScriptedRandom random({{0.5f, 0.5f}});
    const float3 wo = float3::normalized(float3(0.3f, -0.2f, 0.9f));

    ASSERT_TRUE(bench.setUp(wo, random));
    ShadingState& state = bench.state();
    const auto& hit = state.record<MaterialVolumetric::HitRecord>();
    EXPECT_TRUE(state.flags & ShadingState::kSubsurface);
    // The state must point into its own record, not at the bench's outside record, even though the
    // two hold equal indices.
    EXPECT_EQ(state.insideInterface, &hit.interface);
    EXPECT_EQ(state.interfaceSpectra[0], hit.extinction);
    EXPECT_EQ(state.interfaceSpectra[1], hit.scattering);
    EXPECT_EQ(state.interfaceKind, 3);
    EXPECT_FLOAT_EQ(state.interfaceValue, -0.4f);
    float scattering[8], extinction[8];
    // Evaluated with the bench's own context and wavelengths, the ones the hit used, so the
    // spectra can match exactly.
    m.coefficients(scattering, extinction, bench.ctx, *bench.wavelengths);
    for (int j = 0; j < 8; ++j) {
        EXPECT_EQ(hit.interface.ior[j], bench.outside.ior[j]);
        EXPECT_EQ(hit.extinction[j], extinction[j]);
        EXPECT_EQ(hit.scattering[j], scattering[j]);
    }

    // Every path crosses straight on.
    BsdfSample out;
    m.sample(out, random, state);
    EXPECT_EQ(out.pdf, 1);
    for (float weight : out.weights) EXPECT_EQ(weight, 1);
    // The outgoing direction is reversed in the local frame, which is what going straight on means
    // there.
    EXPECT_EQ(out.direction, float3::negate(state.woLocal));
    // The continuing path takes up the interface record copied at the hit.
    EXPECT_EQ(out.continuation, &hit.interface);
    EXPECT_EQ(out.smoothness, -1);

    // Leaving it, with the record of the medium beyond, only the spectra's link goes.
    InterfaceRecord beyond{{1, 1, 1, 1, 1, 1, 1, 1}};
    // A non-null inside record is what makes setupShading treat the next hit as leaving.
    bench.inside = &beyond;
    // Cleared by hand because the entering hit left 3 here; if it is still 0 afterwards, the
    // leaving branch did not write it.
    state.interfaceKind = 0;
    ASSERT_TRUE(bench.setUp(wo, random));
    EXPECT_EQ(state.interfaceSpectra[0], nullptr);
    // This pointer comes from the base's setup, since the leaving branch returns before setting
    // its own.
    EXPECT_EQ(state.insideInterface, &beyond);
    EXPECT_EQ(state.interfaceKind, 0);
    EXPECT_TRUE(state.flags & ShadingState::kSubsurface);

    // The developer solver gets nothing from it, and no assertion.
    BsdfSampleOld old;
    // The call adds nothing to the list, so the count keeps its initial 0.
    m.sampleOld(old, state);
    EXPECT_EQ(old.count, 0u);
}

}  // namespace
}  // namespace qm::vessa
