/*
 * Checks the point light from its node inputs to its emitted rays. The fixture builds a prepared
 * light from intensity, multiplier and colour, and the tests then compare its radiance with the
 * plain colour spectrum, its emission with the uniform density of a sphere, and its registered
 * maker with direct construction.
 */
#include "core/lights/emitter_point.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "core/geometry/surface_hit.h"
#include "core/lights/light_hit.h"
#include "core/sampling/wavelength_sets.h"
#include "core/shapes/point_surface.h"
#include "core/testing/light_density_test_support.h"
#include "core/testing/light_scene_test_support.h"
#include "core/testing/shape_test_support.h"
#include "core/world/instance.h"
#include "core/world/material_makers.h"

namespace qm::vessa {
namespace {

struct PointLight : testing::LightSceneFixture {
    // Builds a fresh light on each call; its inputs are set before construction because the
    // constructor reads them, and prepare comes last.
    std::unique_ptr<EmitterPoint> bulb(double intensity, double multiplier,
                                       math::Rgba colour = math::Rgba(1, 1, 1, 1)) {
        vessa_sdk::Node node = create("pointLight", "bulb");
        node.input("intensity").setReal(intensity);
        node.input("multiplier").setReal(multiplier);
        node.input("color").setRgba(colour);
        auto light = std::make_unique<EmitterPoint>(node);
        light->prepare();
        return light;
    }
};

TEST_F(PointLight, IntensityAndUniformRadiance) {
    EXPECT_FLOAT_EQ(bulb(1, 1)->intensityScale, 0.006f);
    // Intensity 2 times multiplier 3 times 0.006 gives 0.036. The red of 2 is held to 1, while 0.5
    // and 0.25 pass through unchanged.
    const auto light = bulb(2, 3, math::Rgba(2, 0.5, 0.25, 1));
    EXPECT_FLOAT_EQ(light->intensityScale, 0.036f);
    EXPECT_EQ(light->pointColor, math::Vec3f(1, 0.5f, 0.25f));
    EXPECT_FALSE(light->isTextured());

    const WavelengthSet set = testing::gridSet(40);
    float expected[8], atHit[8], toward[8];
    emissionFromRgb(expected, light->pointColor, set);
    light->radianceAtHit(atHit, set, LightHit{});
    // The direction is arbitrary: the light has to answer the same values here as it does at a
    // hit.
    light->radianceToward(toward, set, LightSample{}, float3(0, 1, 0), nullptr);
    const float scale = float(0.036f / light->radiometricReference);
    for (int j = 0; j < 8; ++j) {
        EXPECT_FLOAT_EQ(atHit[j], expected[j] * scale);
        EXPECT_FLOAT_EQ(toward[j], atHit[j]);
    }
}

// The point surface draws the direction; the light keeps it, with the sphere's density.
TEST_F(PointLight, EmitsUniformlyOverTheSphere) {
    const auto light = bulb(1, 1);
    PointSurface point;
    testing::PlacedShape placed(point, testing::placement(1, 1, 1, 4, 5, 6));
    const testing::DensityRegime regime{
        "point", double3(0, 0, 1), -1,
        [&](const math::Vec2d& u) {
            SurfaceSample drawn;
            EXPECT_TRUE(
                point.samplePoint(drawn, placed.instance, 0.5f, float2(float(u.x), float(u.y))));
            Frame frame;
            // The drawn normal becomes the frame's normal, which is the only place sampleEmission
            // takes its direction from; the pair {0.3, 0.7} has no influence on the result.
            Frame::fromNormal(frame, drawn.normal);
            float power[8];
            double3 origin, direction;
            const double pdf =
                light->sampleEmission(power, origin, drawn.position, direction, frame, {0.3, 0.7});
            EXPECT_EQ(origin, drawn.position);
            // The power is 4 pi, the reciprocal of the returned density.
            EXPECT_EQ(power[7], 12.566371f);
            return testing::EmittedRay{direction, pdf};
        },
        [&](const double3& direction) {
            Frame frame;
            Frame::fromNormal(frame, float3(0, 0, 1));
            return light->directionPdf(direction, double3(), frame);
        }};
    testing::checkDensity(regime, 20000, 9);
    Frame frame;
    Frame::fromNormal(frame, float3(0, 1, 0));
    // The direction is perpendicular to this frame's normal, yet the density is still 1 / (4 pi),
    // about 0.0796: neither the frame nor the direction enters into it.
    EXPECT_DOUBLE_EQ(light->directionPdf(double3(0, 0, -1), double3(), frame),
                     1 / (4 * std::numbers::pi));
}

TEST_F(PointLight, MakerServesPointLights) {
    const MaterialMaker maker = materialMaker(MaterialClass::EmitterPoint);
    ASSERT_TRUE(maker.make && maker.update);
    vessa_sdk::Node node = create("pointLight", "made");
    std::unique_ptr<Material> material = maker.make(node);
    auto* light = dynamic_cast<EmitterPoint*>(material.get());
    ASSERT_NE(light, nullptr);
    // The input changes after the material was made, so only the maker's update can bring it in.
    // Intensity is not set and counts as 1: 1 * 10 * 0.006 gives 0.06.
    node.input("multiplier").setReal(10);
    EXPECT_TRUE(maker.update(*material, MaterialUpdate{}));
    EXPECT_FLOAT_EQ(light->intensityScale, 0.06f);
}

}  // namespace
}  // namespace qm::vessa
