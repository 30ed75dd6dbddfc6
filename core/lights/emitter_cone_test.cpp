/*
 * Checks a spot light from its node inputs to the light it gives: cone angles, falloff, unit,
 * radiance and the density of its emitted rays. In most tests the fixture's helper writes a
 * spotLight node, builds and prepares the light, and the test reads its fields or calls its
 * radiance and sampling methods. The radiance a ray sees when it hits the light is held against
 * the radiance a light sample gets, because both must agree. The last test goes through the
 * registered maker instead and changes the inputs afterwards.
 */
#include "core/lights/emitter_cone.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "core/engine/render_world_flags.h"
#include "core/geometry/surface_hit.h"
#include "core/lights/light_hit.h"
#include "core/sampling/wavelength_sets.h"
#include "core/shapes/disk_surface.h"
#include "core/testing/light_density_test_support.h"
#include "core/testing/light_scene_test_support.h"
#include "core/testing/shape_test_support.h"
#include "core/world/instance.h"
#include "core/world/material_makers.h"

namespace qm::vessa {
namespace {

using testing::LightSceneFixture;

constexpr double kDegreeInRadians = 0.017453292519943295;

struct SpotLight : LightSceneFixture {
    // Lights are held by pointer, so a reference returned by spot stays valid when a later call
    // makes the vector grow.
    std::vector<std::unique_ptr<EmitterCone>> made;

    // Builds a light ready for use from the five inputs. With the default intensity 2 and
    // multiplier 3 the tests expect a spotScale of 24, four times their product.
    EmitterCone& spot(double aperture, double penumbra, const char* output = "absolute",
                      double intensity = 2, double multiplier = 3) {
        vessa_sdk::Node node = create("spotLight", "spot");
        node.input("aperture").setReal(aperture);
        node.input("penumbra").setReal(penumbra);
        node.input("output").setString(output);
        node.input("intensity").setReal(intensity);
        node.input("multiplier").setReal(multiplier);
        made.push_back(std::make_unique<EmitterCone>(node));
        made.back()->prepare();
        return *made.back();
    }
};

// Takes the full angle, as the aperture input does: 60 degrees gives the cosine of 30, about
// 0.866. The result is narrowed to float to match the precision of the light's own cosines.
float halfAngleCosine(double degrees) {
    return float(std::cos(degrees / 2 * kDegreeInRadians));
}

TEST_F(SpotLight, ConeAnglesFromApertureAndPenumbra) {
    struct Case {
        double aperture, penumbra;
        double outer, inner;  // full angles, degrees
    };
    // The penumbra counts on both sides of the cone. A positive one widens the outer angle (60 + 2
    // * 10 = 80), a negative one narrows the inner (60 - 2 * 10 = 40). Results are held between
    // 0.01 and 179.99 degrees: 60 - 200 ends at 0.01, 170 + 40 at 179.99, and NaN inputs give
    // 0.01.
    const Case cases[] = {
        {60, 10, 80, 60},       {60, -10, 60, 40},        {60, -100, 60, 0.01},
        {0, 0, 0.01, 0.01},     {200, 5, 179.99, 179.99}, {NAN, NAN, 0.01, 0.01},
        {170, 20, 179.99, 170},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.aperture) + " " + std::to_string(c.penumbra));
        const EmitterCone& light = spot(c.aperture, c.penumbra);
        EXPECT_FLOAT_EQ(light.outerCosine, halfAngleCosine(c.outer));
        EXPECT_FLOAT_EQ(light.innerCosine, halfAngleCosine(c.inner));
        // The scale is the same in each row, so the width of the cone does not change the
        // intensity along the axis.
        EXPECT_FLOAT_EQ(light.spotScale, 24.0f);
        EXPECT_EQ(light.contributionCount, 0u);
    }
}

// An aperture of 60 with a penumbra of 10 gives half-angles of 30 and 40 degrees. Between them the
// falloff is the square of a ramp that is linear in the cosine: at 35 degrees the ramp is about
// 0.531 and the falloff about 0.282.
TEST_F(SpotLight, PenumbraFallsOffSmoothly) {
    const EmitterCone& light = spot(60, 10);
    const double c30 = std::cos(30 * kDegreeInRadians), c40 = std::cos(40 * kDegreeInRadians);
    const double at35 = (std::cos(35 * kDegreeInRadians) - c40) / (c30 - c40);
    EXPECT_NEAR(light.falloff(float(std::cos(35 * kDegreeInRadians))), at35 * at35, 1e-5);
    EXPECT_EQ(light.falloff(float(std::cos(20 * kDegreeInRadians))), 1.0f);
    // The two angles bracket the outer half-angle of 40 degrees, so rounding at the edge itself
    // cannot decide the result.
    EXPECT_TRUE(light.emitsAt(float(std::cos(39.9 * kDegreeInRadians))));
    EXPECT_FALSE(light.emitsAt(float(std::cos(40.1 * kDegreeInRadians))));
}

TEST_F(SpotLight, OutputDecidesWhetherTheAreaSharesThePower) {
    struct Case {
        const char* output;
        bool overArea;
        uint8 unit;
    };
    // The word for per-area output matches in either case, and an unknown word behaves like
    // "absolute".
    for (const Case& c : {Case{"ScaleByArea", false, 1}, Case{"scalebyarea", false, 1},
                          Case{"absolute", true, 0}, Case{"anything", true, 0}}) {
        SCOPED_TRACE(c.output);
        const EmitterCone& light = spot(60, 10, c.output);
        EXPECT_EQ(bool(light.lightFlags & kLightEnergyOverArea), c.overArea);
        EXPECT_EQ(light.unit, c.unit);
    }

    // A disk of radius 0.5: the absolute light's radiance is the per-area one over its area.
    DiskSurface disk;
    disk.setRadius(0.5f);
    testing::PlacedShape placed(disk, testing::placement(1, 1, 1, 0, 0, 0));
    // With an inverse area of zero the comparison below would accept an absolute light that is
    // simply dark.
    ASSERT_GT(placed.record.inverseArea, 0.0f);
    const WavelengthSet set = testing::gridSet(100);
    const EmitterCone& whole = spot(60, 10, "absolute");
    const EmitterCone& perArea = spot(60, 10, "scaleByArea");
    const float3 axis(0, 0, 1);
    // This direction is about 16.7 degrees off the axis, within the inner half-angle of 30, so the
    // falloff is 1 and drops out of the expected values.
    const float3 along = float3::normalized(float3(0.3f, 0, 1));  // inside the inner cone
    LightHit hit;
    hit.instance = &placed.instance;
    hit.geometricNormal = axis;
    // A hit stores the direction of the arriving ray, the reverse of the direction in which light
    // leaves.
    hit.direction = along * -1.0f;
    LightSample sample;
    sample.light = &placed.instance;
    sample.lightNormal = axis;
    float a[8], b[8], toward[8], emitted[8];
    whole.radianceAtHit(a, set, hit);
    perArea.radianceAtHit(b, set, hit);
    whole.radianceToward(toward, set, sample, along, nullptr);
    emissionFromRgb(emitted, math::Vec3f(1, 1, 1), set);
    // The expected factor is the spotScale of 24 divided by pi and by the light's luminous
    // reference.
    const double k = 1 / std::numbers::pi / perArea.luminousReference * 24;
    for (int j = 0; j < 8; ++j) {
        EXPECT_NEAR(b[j], emitted[j] * k, 1e-5 * emitted[j] * k);
        EXPECT_NEAR(a[j], b[j] * placed.record.inverseArea, 1e-5 * b[j]);
        EXPECT_FLOAT_EQ(toward[j], a[j]);
    }
    // Outside the outer cone and behind the disk nothing leaves.
    hit.direction = float3::normalized(float3(1, 0, 0.5f)) * -1.0f;
    // The hit's direction is now about 63 degrees off the axis, beyond the outer half-angle of 40.
    // The sample's direction points opposite to the normal.
    whole.radianceAtHit(a, set, hit);
    whole.radianceToward(toward, set, sample, float3(0, 0, -1), nullptr);
    for (int j = 0; j < 8; ++j) EXPECT_EQ(a[j] + toward[j], 0.0f);
}

// Here the outer half-angle is 50 / 2 + 15 = 40 degrees. The sampler and directionPdf must
// describe the same distribution.
TEST_F(SpotLight, EmittedRaysFillTheOuterCone) {
    const EmitterCone& light = spot(50, 15);
    Frame frame;
    // The tilted normal makes a mix-up of world and local directions show, which an axis along z
    // would hide.
    Frame::fromNormal(frame, float3::normalized(float3(0.2f, -0.3f, 1)));
    const testing::DensityRegime regime{
        "spot", wide(frame.normal), double(light.outerCosine),
        [&](const math::Vec2d& u) {
            float power[8];
            double3 origin, direction;
            const double pdf =
                light.sampleEmission(power, origin, double3(1, 2, 3), direction, frame, u);
            // The power holds the cosine at the light over the density, with neither radiance nor
            // falloff in it.
            EXPECT_FLOAT_EQ(power[0], float(double3::dot(direction, wide(frame.normal)) / pdf));
            return testing::EmittedRay{direction, pdf};
        },
        [&](const double3& direction) {
            // directionPdf expects the direction in the frame's coordinates, so the world
            // direction is projected on the three axes.
            const double3 local(double3::dot(direction, wide(frame.tangent)),
                                double3::dot(direction, wide(frame.bitangent)),
                                double3::dot(direction, wide(frame.normal)));
            return light.directionPdf(local, double3(1, 2, 3), frame);
        }};
    testing::checkDensity(regime, 20000, 5);
    // The number is 1 / (2 pi). Directions are uniform over a cone of solid angle 2 pi (1 - cos),
    // so at 40 degrees the density is about 0.68.
    EXPECT_DOUBLE_EQ(light.directionPdf(double3(0, 0, 1), double3(), frame),
                     0.15915494309189535 / (1 - double(light.outerCosine)));
}

TEST_F(SpotLight, MakerServesSpotLights) {
    const MaterialMaker maker = materialMaker(MaterialClass::EmitterCone);
    ASSERT_TRUE(maker.make && maker.update);
    vessa_sdk::Node node = create("spotLight", "made");
    std::unique_ptr<Material> material = maker.make(node);
    auto* light = dynamic_cast<EmitterCone*>(material.get());
    ASSERT_NE(light, nullptr);
    // The inputs change after the light was made, so the new cone can come only from the update,
    // which here is given no node of its own.
    node.input("aperture").setReal(20);
    node.input("penumbra").setReal(0);
    EXPECT_TRUE(maker.update(*material, MaterialUpdate{}));
    EXPECT_FLOAT_EQ(light->outerCosine, halfAngleCosine(20));
}

}  // namespace
}  // namespace qm::vessa
