/*
 * Checks the directional light as a plain light, as a sun and as the light an environment owns.
 * The first fixture writes nodes, builds lights from them, gives them a small world and prepares
 * them; the tests then compare scales, sizes, irradiance and the density of emitted rays with
 * values worked out separately. Later tests go through the registered maker, which re-reads a
 * light from the node it holds. The second fixture puts the real maker over an environment scene's
 * doubles, so its order of set-up and tear-down matters.
 */
#include "core/lights/emitter_directional.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "core/engine/render_world_flags.h"
#include "core/geometry/surface_hit.h"
#include "core/lights/light_hit.h"
#include "core/materials/shading_records.h"
#include "core/shapes/disk_surface.h"
#include "core/testing/environment_test_support.h"
#include "core/testing/light_density_test_support.h"
#include "core/testing/light_scene_test_support.h"
#include "core/world/instance.h"
#include "core/world/material_makers.h"

namespace qm::vessa {
namespace {

using testing::LightSceneFixture;

// Repeats a constant that the light's source keeps in an unnamed namespace; the two have to stay
// equal.
constexpr double kSunDegrees = 0.5327457906377089;
constexpr double kDegree = 0.017453292519943295;

struct DirectionalLight : LightSceneFixture {
    // Held by pointer, so references from prepared survive the growth of the vector. Some tests
    // keep two lights at once.
    std::vector<std::unique_ptr<EmitterDirectional>> made;

    // A "directionalLight" of the size, output, intensity and multiplier.
    vessa_sdk::Node lightNode(double size, const char* output, double intensity = 2,
                              double multiplier = 3, const char* name = "dir") {
        vessa_sdk::Node node = create("directionalLight", name);
        node.input("size").setReal(size);
        node.input("output").setString(output);
        node.input("intensity").setReal(intensity);
        node.input("multiplier").setReal(multiplier);
        return node;
    }
    // The light made for the node, its world written and prepared.
    EmitterDirectional& prepared(const vessa_sdk::Node& node) {
        // An empty node takes the default constructor, the way an environment makes its own light.
        made.push_back(node ? std::make_unique<EmitterDirectional>(node)
                            : std::make_unique<EmitterDirectional>());
        EmitterDirectional& light = *made.back();
        // The world is a sphere of radius 2 around the origin, so its diagonal is 4 and its disk's
        // area is pi * 2 * 2 = 4 pi.
        light.worldCenter = double3(0, 0, 0);
        light.worldRadius = 2;
        light.worldDiagonal = 4;
        light.inverseWorldDiscArea = 1 / (std::numbers::pi * 4);
        light.prepare();
        return light;
    }
};

// The area of a distant disk grows with this value, so the quotient for two sizes is the factor
// between their radiances.
double tangentSquared(double degrees) {
    const double t = std::tan(degrees * 0.5 * kDegree);
    return t * t;
}

TEST_F(DirectionalLight, SizeAndOutputRows) {
    struct Case {
        double size;
        const char* output;
        double scale;
        double diameter;  // degrees
    };
    // Multiplier times intensity times the light's fixed factor of a million: 6,000,000.
    const double base = 2 * 3 * 1000000.0;
    // At the sun's own size "absolute" changes nothing, while at 5 degrees it dims the light to
    // about 68,000. Sizes of 0 and 500 are held to 1e-4 and 120 degrees. The last row differs from
    // "absolute" by a capital letter and is therefore not scaled by size.
    const Case cases[] = {
        {kSunDegrees, "absolute", base, kSunDegrees},
        {5, "absolute", base * tangentSquared(kSunDegrees) / tangentSquared(5), 5},
        {5, "scaleByArea", base, 5},
        {0, "scaleByArea", base, 1e-4},
        {500, "absolute", base * tangentSquared(kSunDegrees) / tangentSquared(120), 120},
        {5, "Absolute", base, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + " " + c.output);
        const EmitterDirectional& light = prepared(lightNode(c.size, c.output));
        // The tolerance is relative because the scale is stored as a float.
        EXPECT_NEAR(light.radianceScale, c.scale, 1e-6 * c.scale);
        EXPECT_NEAR(light.directionalLightSize(), c.diameter * kDegree, 1e-15);
        EXPECT_FALSE(light.isSun());
        EXPECT_EQ(light.unit, Emitter::kLuminance);
        EXPECT_TRUE(light.isPrepared());
    }
    // The default light shows the sun's disk and keeps its scale.
    EmitterDirectional& plain = prepared(vessa_sdk::Node());
    EXPECT_DOUBLE_EQ(plain.directionalLightSize(), kSunDegrees * kDegree);
    EXPECT_EQ(plain.radianceScale, 0.0f);
}

TEST_F(DirectionalLight, SunsOfASkyAndOfASunNode) {
    vessa_sdk::Node sky = create("skyDome", "sky");
    sky.input("sunShadows").setBool(false);
    const EmitterDirectional& skySun = prepared(sky);
    EXPECT_TRUE(skySun.isSun());
    EXPECT_TRUE(skySun.lightFlags & kLightNotSampled);
    EXPECT_EQ(skySun.sunColor, math::Vec3f(1, 1, 1));
    // A sky is no directional light, so its multiplier is not read and stays 1. The size is the
    // sun's own, which makes the ratio and with it the scale 1.
    EXPECT_EQ(skySun.sunMultiplier, 1.0f);
    EXPECT_FLOAT_EQ(skySun.radianceScale, 1.0f);
    EXPECT_EQ(skySun.node, sky);

    // A "sun" node is a solar context and a directional light at once. It is treated as a sun,
    // without the factor of a million or the intensity, yet its size, multiplier and colour count:
    // 4 * 0.0113 is about 0.045.
    vessa_sdk::Node sun = create("sun", "sun");
    sun.input("size").setReal(5);
    sun.input("multiplier").setReal(4);
    sun.input("color").setRgba(math::Rgba(2, 0.5, 0.25, 1));
    const EmitterDirectional& ownSun = prepared(sun);
    EXPECT_TRUE(ownSun.isSun());
    EXPECT_FALSE(ownSun.lightFlags & kLightNotSampled);
    // The red of 2 is capped at 1; the other channels pass unchanged.
    EXPECT_EQ(ownSun.sunColor, math::Vec3f(1, 0.5f, 0.25f));
    EXPECT_EQ(ownSun.sunMultiplier, 4.0f);
    EXPECT_NEAR(ownSun.radianceScale, 4 * tangentSquared(kSunDegrees) / tangentSquared(5), 1e-6);
    EXPECT_TRUE(ownSun.colorInput);

    // A sky that keeps its sun's shadows leaves it illuminating.
    EXPECT_FALSE(prepared(create("skyDome", "clear")).lightFlags & kLightNotSampled);
}

TEST_F(DirectionalLight, IrradianceDoesNotDependOnTheSize) {
    // The irradiance at normal incidence of the light's disk at distance B, integrated over the
    // disk's area (rings of the radiance toward the receiver): the same for any size, up to the
    // flat disk's own cos^2 of half the size (0.19 % at 5 degrees).
    const auto irradiance = [&](double size) {
        const EmitterDirectional& light = prepared(lightNode(size, "absolute"));
        // The disk that fills the angle at this distance: about 43.7 for 5 degrees.
        const double distance = 1000, radius = std::tan(size * 0.5 * kDegree) * distance;
        float radiance[8];
        // An empty sample is enough, since this light ignores both the sample and the direction.
        light.radianceToward(radiance, testing::gridSet(100), LightSample(), float3(0, 0, 1),
                             nullptr);
        double sum = 0;
        constexpr int kRings = 2000;
        for (int i = 0; i < kRings; ++i) {
            // Each ring is evaluated at its middle radius.
            const double rho = radius * (i + 0.5) / kRings;
            const double squared = distance * distance + rho * rho;
            // The cosine enters twice, at the receiver and at the disk. With cos^2 = distance^2 /
            // squared and the falloff 1 / squared, that makes distance^2 / squared^2, times the
            // ring's area. One wavelength will do, because the size scales all eight alike.
            sum += radiance[4] * distance * distance / (squared * squared) * 2 * std::numbers::pi *
                   rho * radius / kRings;
        }
        return sum;
    };
    const double small = irradiance(0.5), large = irradiance(5);
    // Two dark lights would leave nothing meaningful to divide below.
    EXPECT_GT(small, 0);
    EXPECT_NEAR(large / small, 1.0, 0.005);
}

TEST_F(DirectionalLight, EmittedRaysCoverTheWorldsDisk) {
    EmitterDirectional& light = prepared(lightNode(kSunDegrees, "absolute"));
    // The world is replaced after prepare. That is allowed because the sampler and the density
    // read centre and radius at each call, and prepare uses neither.
    light.worldCenter = double3(1, -2, 3);
    light.worldRadius = 2;
    light.inverseWorldDiscArea = 1 / (std::numbers::pi * 4);
    // The light's disk sits 10^5 diagonals away. Its cone is 5e-6 radians wide, so the frame is
    // one whose floats are exactly orthonormal: a direction read back through it stays put.
    const double3 axis(0, 0, 1);
    // The world's diagonal is 4, so 10^5 diagonals are 4e5 units.
    const double3 point = light.worldCenter - axis * (4e5);
    Frame frame;
    Frame::fromNormal(frame, narrow(axis));
    testing::DensityRegime regime;
    regime.name = "directional";
    regime.axis = axis;
    // The cone's half-angle is asin(2 / 4e5), about 5e-6, and the factor 1.1 leaves a margin
    // around it. The cosine differs from 1 by about 1.5e-11, which a double can hold but a float
    // cannot.
    regime.lowestCosine = std::cos(std::asin(2 / 4e5) * 1.1);
    regime.sample = [&](const math::Vec2d& u) {
        float power[8];
        testing::EmittedRay ray;
        double3 origin;
        ray.pdf = light.sampleEmission(power, origin, point, ray.direction, frame, u);
        // A density of zero marks a draw without a ray, so its origin is not looked at.
        if (ray.pdf > 0) {
            // Each ray starts outside the world's sphere.
            const double3 offset = origin - light.worldCenter;
            // The squared distance is compared with the squared radius, 2 * 2 = 4.
            EXPECT_GT(double3::dot(offset, offset), 4.0);
        }
        return ray;
    };
    regime.pdf = [&](const double3& direction) {
        // The density takes a local direction, so the world direction goes through the same frame
        // the sampler was given.
        return light.directionPdf(toLocal(frame, direction), point, frame);
    };
    testing::checkDensity(regime, 20000, 5);
}

TEST_F(DirectionalLight, RadianceIsTheSameEverywhere) {
    // Intensity and multiplier 1 at the sun's size leave just the factor of a million as the
    // scale.
    const EmitterDirectional& light = prepared(lightNode(kSunDegrees, "absolute", 1, 1));
    const WavelengthSet set = testing::gridSet(64);
    float expected[8], atHit[8], toward[8];
    emissionFromRgb(expected, math::Vec3f(1, 1, 1), set);
    light.radianceAtHit(atHit, set, LightHit());
    light.radianceToward(toward, set, LightSample(), float3(1, 0, 0), nullptr);
    for (int j = 0; j < 8; ++j) {
        EXPECT_FLOAT_EQ(atHit[j],
                        expected[j] * float(light.radianceScale / light.radiometricReference));
        EXPECT_NEAR(light.radianceScale, 1e6, 1);
        // Exact equality holds because both calls run the same evaluation and ignore hit, sample
        // and direction.
        EXPECT_EQ(toward[j], atHit[j]);
    }
}

TEST_F(DirectionalLight, InstancesOfARealDirectionalLightKeepTheirPlacement) {
    const vessa_sdk::Node node = lightNode(kSunDegrees, "absolute");
    EmitterDirectional& light = prepared(node);
    DiskSurface disk;
    disk.node = node;
    disk.setRadius(1);
    // The matrix moves the disk to (5, 6, 7). The update must report false and leave this
    // placement as given.
    const math::Mat4d placed(1, 0, 0, 5, 0, 1, 0, 6, 0, 0, 1, 7, 0, 0, 0, 1);
    Instance instance(0, vessa_sdk::Path(), 0, &disk, placed, &light, PartMaterialMap(), 0);
    EXPECT_FALSE(instance.updateTransform(0));
    EXPECT_EQ(instance.transform, placed);
}

TEST_F(DirectionalLight, TheEnvironmentsLightBecomesTheSunOfASky) {
    // As an environment set switches its light: made from no node, then re-read with the node
    // that drives it.
    const MaterialMaker maker = materialMaker(MaterialClass::EmitterDirectional);
    ASSERT_TRUE(maker.make && maker.update);
    std::unique_ptr<Material> made = maker.make(vessa_sdk::Node());
    auto* light = dynamic_cast<EmitterDirectional*>(made.get());
    ASSERT_NE(light, nullptr);
    EXPECT_FALSE(light->isSun());
    const vessa_sdk::Node sky = create("skyDome", "sky");
    // The empty MaterialUpdate names no node, so the light is re-read from the one it holds. That
    // node has to be set first.
    light->node = sky;
    EXPECT_TRUE(maker.update(*light, MaterialUpdate{}));
    EXPECT_TRUE(light->isSun());
    // update clears the member before setting it, so this also shows that a light can be re-read
    // from its own node.
    EXPECT_EQ(light->node, sky);
    // Any other node makes it an ordinary light without a node again.
    light->node = create("lambert", "paint");
    EXPECT_TRUE(maker.update(*light, MaterialUpdate{}));
    EXPECT_FALSE(light->isSun());
    EXPECT_FALSE(light->node);
}

// The environment's sets make their suns through the real class, over the recording doubles of
// every other class.
struct EnvironmentSun : testing::EnvironmentSceneFixture {
    // Taken before the fixture registers its doubles.
    MaterialMaker real = materialMaker(MaterialClass::EmitterDirectional);
    std::unique_ptr<ScopedMaterialMaker> realSun;

    // The base set-up runs first so that the real maker is registered over its double. renew
    // follows once the real maker is in place.
    void SetUp() override {
        EnvironmentSceneFixture::SetUp();
        realSun = std::make_unique<ScopedMaterialMaker>(MaterialClass::EmitterDirectional, real);
        renew();
    }
    // The reverse order: the scene goes first, then the real maker's registration, and last the
    // base's own set-up.
    void TearDown() override {
        scene.reset();
        realSun.reset();
        EnvironmentSceneFixture::TearDown();
    }
};

TEST_F(EnvironmentSun, TheSunOfASkyIsARealDirectionalLight) {
    vessa_sdk::Node sky = solar("skyDome", "sky");
    sky.input("sunShadows").setBool(false);
    ASSERT_TRUE(setup(sky));
    // The cast gives null for a recording double, so it also proves that the real maker was used.
    auto* sun = dynamic_cast<EmitterDirectional*>(set(1).sun.get());
    ASSERT_NE(sun, nullptr);
    EXPECT_TRUE(sun->isSun());
    EXPECT_EQ(sun->node, sky);
    EXPECT_TRUE(sun->lightFlags & kLightNotSampled);
    EXPECT_DOUBLE_EQ(sun->directionalLightSize(), kSunDegrees * kDegree);
}

}  // namespace
}  // namespace qm::vessa
