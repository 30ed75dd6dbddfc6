// Whole renders of the main path tracer from host scenes whose answers are known in closed form,
// and what the loop that drives the stages guarantees of them.
#include "core/solvers/korvel/stage_loop.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <xmmintrin.h>

#include <cfenv>
#include <thread>

#include "core/camera/camera.h"
#include "core/engine/engine_scene.h"
#include "core/lights/emitter_directional.h"
#include "core/solvers/korvel/solver.h"
#include "core/testing/korvel_render_test_support.h"
#include "core/testing/oracle_test_support.h"
#include "sdk/testing/render_scene_test_support.h"

namespace qm::vessa::korvel::cpu {
namespace {

using vessa::testing::KorvelImage;
using vessa::testing::KorvelRenderOptions;
using vessa::testing::KorvelScene;
using vessa::testing::renderKorvel;

constexpr uint32 kSize = 32;

// The mean of some pixels' luminance and its standard error, from the pixels' spread: every
// pixel is an independent estimate of the same value.
struct PixelMean {
    double mean = 0;
    double error = 0;
    uint64 count = 0;
};

std::vector<uint64> allPixels(const KorvelImage& image) {
    std::vector<uint64> all(image.xyz.size());
    for (uint64 i = 0; i < all.size(); ++i) all[i] = i;
    return all;
}

PixelMean meanOver(const KorvelImage& image, const std::vector<uint64>& pixels) {
    PixelMean m;
    m.count = pixels.size();
    if (pixels.empty()) return m;
    double sum = 0, squares = 0;
    for (uint64 i : pixels) {
        sum += image.xyz[i].y;
        squares += double(image.xyz[i].y) * image.xyz[i].y;
    }
    m.mean = sum / double(m.count);
    const double variance = std::max(squares / double(m.count) - m.mean * m.mean, 0.0);
    m.error = std::sqrt(variance / double(m.count));
    return m;
}

// Which pixels see only the ball and which only the dome: a black ball leaves exactly nothing
// where every sample met it, the dome's whole value where none did.
struct FurnaceMasks {
    std::vector<uint64> ball, dome;
    double domeValue = 0;
};

const FurnaceMasks& furnaceMasks() {
    static const FurnaceMasks masks = [] {
        FurnaceMasks made;
        KorvelScene scene = vessa::testing::lambertBallUnderDome(0.0, kSize);
        const KorvelImage image = renderKorvel(scene, {});
        double largest = 0;
        for (const math::Vec3f& v : image.xyz) largest = std::max(largest, double(v.y));
        made.domeValue = largest;
        for (uint64 i = 0; i < image.xyz.size(); ++i) {
            if (image.xyz[i].y == 0.0f) made.ball.push_back(i);
            if (image.xyz[i].y >= largest * (1 - 1e-5)) made.dome.push_back(i);
        }
        return made;
    }();
    return masks;
}

struct FurnaceCase {
    double reflectance;
    uint32 threads;
};

class Furnace : public ::testing::TestWithParam<FurnaceCase> {};

// A convex body sees only the dome: every ball pixel converges to the reflectance times the
// dome's radiance, every other pixel to the dome's. Cosine-weighted sampling of a uniform dome
// brings exactly that with every sample, so the ball pixels barely spread: the bound is four
// standard errors of their mean plus a relative 1e-4 for single-precision sums.
TEST_P(Furnace, ABallReflectsTheDomeTimesItsReflectance) {
    const FurnaceCase row = GetParam();
    const FurnaceMasks& masks = furnaceMasks();
    ASSERT_GT(masks.ball.size(), 200u);
    ASSERT_GT(masks.dome.size(), 100u);
    KorvelScene scene = vessa::testing::lambertBallUnderDome(row.reflectance, kSize);
    KorvelRenderOptions options;
    options.threads = row.threads;
    const KorvelImage image = renderKorvel(scene, options);
    ASSERT_FALSE(image.failed) << image.log;
    EXPECT_EQ(image.threads, row.threads);
    const double domeValue = masks.domeValue;
    const PixelMean ball = meanOver(image, masks.ball);
    const PixelMean dome = meanOver(image, masks.dome);
    EXPECT_NEAR(dome.mean, domeValue, domeValue * 1e-4);
    EXPECT_NEAR(ball.mean, row.reflectance * domeValue, 4 * ball.error + domeValue * 1e-4)
        << "standard error " << ball.error / domeValue;
    for (uint64 i = 0; i < image.samples.size(); ++i) {
        ASSERT_EQ(image.samples[i], 16u) << i;
        ASSERT_TRUE(std::isfinite(image.xyz[i].y)) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Reflectances, Furnace,
                         ::testing::Values(FurnaceCase{0.18, 1}, FurnaceCase{0.5, 1},
                                           FurnaceCase{0.8, 1}, FurnaceCase{1.0, 1},
                                           FurnaceCase{0.5, 8}, FurnaceCase{1.0, 8}));

// A rough conductor of unit reflectance keeps the dome's energy through its multiple
// scattering: within 1 % (the energy the compensation tables leave), whatever the roughness.
TEST(ConductorFurnace, ARoughConductorOfUnitReflectanceKeepsTheDomesEnergy) {
    const FurnaceMasks& masks = furnaceMasks();
    for (const double roughness : {0.0, 30.0, 80.0}) {
        SCOPED_TRACE(roughness);
        KorvelScene scene(kSize);
        scene.uniformDome(1.0);
        const vessa_sdk::Node metal = scene.host.createNode("conductor", "metal");
        metal.input("reflectance") = math::Rgba(1, 1, 1, 1);
        metal.input("roughness") = roughness;
        scene.sphere("ball", {0, 0, 0}, 1, metal);
        // Enough samples that four standard errors stay below the 1 % asked.
        KorvelRenderOptions options;
        options.samples = 64;
        const KorvelImage image = renderKorvel(scene, options);
        ASSERT_FALSE(image.failed) << image.log;
        const PixelMean ball = meanOver(image, masks.ball);
        EXPECT_NEAR(ball.mean, masks.domeValue, masks.domeValue * 0.01);
        EXPECT_LT(4 * ball.error, masks.domeValue * 0.01);
    }
}

// The end report counts every traced ray as a hit or a miss, and every camera sample handed out
// as a camera path, the preview rounds' samples besides the pixels' own: with nothing in the
// scene each camera ray misses and none goes further; with a white ball some rays hit it, and
// its bounces trace more rays than the camera's.
TEST(RenderStatistics, EveryTracedRayIsAHitOrAMiss) {
    const uint64 pixelSamples = uint64(kSize) * kSize * 16;
    KorvelScene empty(kSize);
    empty.uniformDome(1.0);
    const KorvelImage nothing = renderKorvel(empty, {});
    ASSERT_FALSE(nothing.failed) << nothing.log;
    EXPECT_GE(nothing.cameraSamples, pixelSamples);
    EXPECT_EQ(nothing.primaries, nothing.cameraSamples);
    EXPECT_EQ(nothing.rays, nothing.primaries);
    EXPECT_EQ(nothing.misses, nothing.rays);
    EXPECT_EQ(nothing.hits, 0u);

    KorvelScene ball = vessa::testing::lambertBallUnderDome(1.0, kSize);
    const KorvelImage lit = renderKorvel(ball, {});
    ASSERT_FALSE(lit.failed) << lit.log;
    EXPECT_EQ(lit.cameraSamples, nothing.cameraSamples);
    EXPECT_EQ(lit.primaries, lit.cameraSamples);
    EXPECT_EQ(lit.rays, lit.hits + lit.misses);
    EXPECT_GT(lit.hits, 0u);
    EXPECT_GT(lit.rays, lit.primaries);
}

// A shadow-catching wall lit by a point light between it and the camera, a small ball on the
// way shading part of it: the shadow pass shows the share of the light that reaches each catcher
// pixel, below 1 in the ball's shadow, and never more than 1.
TEST(ShadowPass, ACatcherShowsWhereTheBallShadesIt) {
    KorvelScene scene(kSize);
    scene.settings.input("extraPasses").appendElement() =
        scene.host.createNode("shadowPass", "shadows");
    const vessa_sdk::Node catcher = scene.xform("catcher", {0, 0, 0}, scene.lambert("grey", 0.5));
    const vessa_sdk::Node wall = scene.under(catcher, "plane", "catcherShape");
    wall.input("sizeX") = 4.0;
    wall.input("sizeY") = 4.0;
    vessa_sdk::Node flags = scene.host.createNode("renderFlags", "catcherFlags");
    // The flag the catcher's road reads, which the node type does not list.
    flags.createInput("captureShadows", vessa_sdk::AttrType_Bool) = true;
    catcher.input("renderFlags") = flags;
    scene.sphere("ball", {0.4, 0, -1.6}, 0.25, scene.lambert("white", 0.5));
    scene.under(scene.xform("lamp", {0, 0, -3}), "pointLight", "bulb");
    const KorvelImage image = renderKorvel(scene, {});
    ASSERT_FALSE(image.failed) << image.log;
    ASSERT_EQ(image.shadow.size(), image.xyz.size());
    float darkest = 1;
    for (const math::Vec3f& v : image.shadow) {
        ASSERT_LE(v.x, 1.0f + 1e-6f);
        ASSERT_GE(v.x, 0.0f);
        darkest = std::min(darkest, v.x);
    }
    EXPECT_LT(darkest, 0.5f);
}

struct GlassCase {
    double ior, roughness, tolerance;
    bool coated = false;  // under a rough coat of index 1.8, which a dielectric renders without
};

class DielectricFurnace : public ::testing::TestWithParam<GlassCase> {};

// A clear dielectric ball absorbs nothing: whatever it reflects or lets through, and however
// often inside, leaves it toward the dome, so every ball pixel sees the dome's radiance. A sphere
// has no total internal reflection (the inner angle equals the outer one), so the bounce limits
// cut off next to nothing. Index 1 is invisible: every sample meets the dome's within
// single-precision sums. At index 1.5 the choice between reflection and refraction spreads the
// samples, yet a smooth ball keeps the dome's energy to four standard errors, and a rough one
// within the energy its compensation tables leave. A coat on a dielectric changes none of it: the
// body's own medium takes the place of the coat's slab.
TEST_P(DielectricFurnace, AClearBallSeesTheDomeThroughItself) {
    const GlassCase row = GetParam();
    const FurnaceMasks& masks = furnaceMasks();
    KorvelScene scene(kSize);
    scene.uniformDome(1.0);
    const vessa_sdk::Node glass = scene.host.createNode("dielectric", "glass");
    glass.input("ior") = row.ior;
    glass.input("roughness") = row.roughness;
    glass.input("transmittance") = math::Rgba(1, 1, 1, 1);
    if (row.coated) {
        const vessa_sdk::Node coat = scene.host.createNode("layer", "coat");
        coat.input("ior") = 1.8;
        coat.input("roughness") = 30.0;
        glass.input("layer") = coat;
    }
    scene.sphere("ball", {0, 0, 0}, 1, glass);
    // Enough samples that four standard errors stay below 1 %.
    KorvelRenderOptions options;
    options.samples = 32;
    const KorvelImage image = renderKorvel(scene, options);
    ASSERT_FALSE(image.failed) << image.log;
    // Every pixel's samples share their wavelengths, so the dome of this very render, at its own
    // sample count, is the value to meet.
    const PixelMean ball = meanOver(image, masks.ball);
    const double dome = meanOver(image, masks.dome).mean;
    EXPECT_NEAR(ball.mean, dome, 4 * ball.error + dome * row.tolerance)
        << "standard error " << ball.error / dome;
    EXPECT_LT(4 * ball.error, dome * std::max(row.tolerance, 0.01));
    for (const uint64 i : masks.ball) ASSERT_TRUE(std::isfinite(image.xyz[i].y)) << i;
}

INSTANTIATE_TEST_SUITE_P(Glasses, DielectricFurnace,
                         ::testing::Values(GlassCase{1.5, 0, 1e-4}, GlassCase{1.0, 0, 1e-4},
                                           GlassCase{1.5, 30, 0.01},
                                           GlassCase{1.5, 0, 1e-4, true}));

// A smooth ball of index 1.5 under a dome whose radiance grows linearly with the elevation of a
// direction (black horizon, white zenith, the dome's default altitude of 45 degrees), the camera
// looking at its zenith: each ball pixel sees the dome along the directions that refraction,
// Fresnel reflection and every internal reflection give its rays. The oracle traces a grid of
// camera rays over each pixel through the sphere and sums those paths; the dome's pixels set its
// scale. A crossing that did not bend at the exit, or at the entry, misses it by far more than
// the bound of four standard errors and 1 % for the grid.
TEST(Refraction, ABallShowsTheDomeAlongItsRefractedRays) {
    const FurnaceMasks& masks = furnaceMasks();
    KorvelScene scene(kSize);
    scene.camera.input("pinhole") = true;
    const vessa_sdk::Node dome = scene.uniformDome(1.0);
    dome.input("horizon") = math::Rgba(0, 0, 0, 1);
    const vessa_sdk::Node glass = scene.host.createNode("dielectric", "glass");
    glass.input("ior") = 1.5;
    glass.input("roughness") = 0.0;
    glass.input("transmittance") = math::Rgba(1, 1, 1, 1);
    scene.sphere("ball", {0, 0, 0}, 1, glass);
    KorvelRenderOptions options;
    options.samples = 64;
    const KorvelImage image = renderKorvel(scene, options);
    ASSERT_FALSE(image.failed) << image.log;
    vessa::testing::KorvelWorld world;
    ASSERT_TRUE(world.build(scene));
    const Camera* camera = world.engineScene()->currentCamera;
    ASSERT_NE(camera, nullptr);

    qm::testing::TempFolder folder;
    const std::string path = folder.path() + "/refraction.bin";
    qm::testing::BinaryWriter out(path);
    constexpr uint32 kGrid = 6;
    out.put(uint32(masks.ball.size())).put(uint32(masks.dome.size())).put(kGrid);
    for (const std::vector<uint64>* pixels : {&masks.ball, &masks.dome})
        for (const uint64 i : *pixels) {
            const uint32 x = uint32(i % image.width), y = uint32(i / image.width);
            out.put(double(image.xyz[i].y));
            for (uint32 gy = 0; gy < kGrid; ++gy)
                for (uint32 gx = 0; gx < kGrid; ++gx) {
                    float3 origin, direction;
                    float weights[8];
                    const float2 raster(x + (gx + 0.5f) / kGrid, y + (gy + 0.5f) / kGrid);
                    ASSERT_GT(camera->generateRayFloat(origin, direction, weights, nullptr, raster,
                                                       float2(0.5f, 0.5f), 0),
                              0.0f);
                    out.put(double(origin.x)).put(double(origin.y)).put(double(origin.z));
                    out.put(double(direction.x)).put(double(direction.y)).put(double(direction.z));
                }
        }
    ASSERT_TRUE(out.close());
    EXPECT_EQ(qm::testing::runOracle(VESSA_KORVEL_TESTDATA, "refraction_oracle.py", path), 0);
}

// A camera and a point light at the centre of a closed Lambert ball: every wall point gets the
// same direct light D, and each diffuse bounce multiplies what it brings by the reflectance, so
// the wall's radiance is D (1 + r + ... + r^(n-1)) under a diffuse limit of n (the direct light
// counts as one diffuse bounce, the counter of a path that has bounced n times equalling its
// limit). Against the unlimited render (D / (1 - r), which roulette from the fourth vertex must
// leave unbiased) every ratio is 1 - r^n. The wall pixels are independent estimates of one value;
// the bound is four standard errors of both means.
TEST(BounceLimits, AClosedBallSumsOneReflectionTermPerBounceAllowed) {
    constexpr double kReflectance = 0.5;
    const auto render = [&](int64 limit) {
        KorvelScene scene(kSize, {0, 0, 0});
        scene.sphere("room", {0, 0, 0}, 2, scene.lambert("wall", kReflectance));
        scene.under(scene.world, "pointLight", "bulb");
        scene.bounceLimits(limit);
        const KorvelImage image = renderKorvel(scene, {});
        EXPECT_FALSE(image.failed) << image.log;
        return meanOver(image, allPixels(image));
    };
    const PixelMean unlimited = render(-1);
    ASSERT_GT(unlimited.mean, 0);
    for (const int64 limit : {0, 1, 2, 5}) {
        SCOPED_TRACE(limit);
        const PixelMean limited = render(limit);
        const double expected = 1 - std::pow(kReflectance, double(limit));
        const double bound =
            4 * std::hypot(limited.error, unlimited.error * expected) / unlimited.mean + 1e-5;
        EXPECT_NEAR(limited.mean / unlimited.mean, expected, bound);
    }
}

// A square light of side 1 at height h over a Lambert wall, facing it and hidden from the camera,
// direct light only: each wall point's radiance is the reflectance over pi times the light's
// radiance times the polygon's form-factor integral, which the oracle computes with numpy at the
// wall points of the middle pixels. Their ratios to it are one constant for every pixel and every
// height; the oracle bounds the constants' differences by four standard errors of their means.
TEST(SquareLight, LightsAWallByItsPolygonFormFactor) {
    qm::testing::TempFolder folder;
    const std::string path = folder.path() + "/square_light.bin";
    qm::testing::BinaryWriter out(path);
    constexpr uint32 kMiddle = 12, kFirst = (kSize - kMiddle) / 2;
    const double heights[] = {0.5, 1.0, 2.0};
    out.put(uint32(std::size(heights))).put(kMiddle * kMiddle);
    for (const double h : heights) {
        KorvelScene scene(kSize);
        scene.box("wall", {0, 0, 0.05}, {10, 10, 0.1}, scene.lambert("wall", 0.5));
        const vessa_sdk::Node lamp = scene.xform("lamp", math::Vec3d{0, 0, -h});
        const vessa_sdk::Node flags = scene.host.createNode("renderFlags", "lampFlags");
        flags.input("visibleToCamera") = false;
        lamp.input("renderFlags") = flags;
        const vessa_sdk::Node light = scene.under(lamp, "areaLight", "panel");
        light.input("sizeX") = 1.0;
        light.input("sizeY") = 1.0;
        scene.bounceLimits(1);
        const KorvelImage image = renderKorvel(scene, {});
        ASSERT_FALSE(image.failed) << image.log;
        // Where each middle pixel's centre ray meets the wall.
        vessa::testing::KorvelWorld world;
        ASSERT_TRUE(world.build(scene));
        const Camera* camera = world.engineScene()->currentCamera;
        ASSERT_NE(camera, nullptr);
        out.put(h);
        for (uint32 y = kFirst; y < kFirst + kMiddle; ++y)
            for (uint32 x = kFirst; x < kFirst + kMiddle; ++x) {
                float3 origin, direction;
                float weights[8];
                ASSERT_GT(
                    camera->generateRayFloat(origin, direction, weights, nullptr,
                                             float2(x + 0.5f, y + 0.5f), float2(0.5f, 0.5f), 0),
                    0.0f);
                const float t = -origin.z / direction.z;
                out.put(double(origin.x + t * direction.x))
                    .put(double(origin.y + t * direction.y))
                    .put(double(image.at(x, y).y));
            }
    }
    ASSERT_TRUE(out.close());
    EXPECT_EQ(qm::testing::runOracle(VESSA_KORVEL_TESTDATA, "square_light_oracle.py", path), 0);
}

// The dome images of the image-dome renders: 16 x 8 equirectangular texels, white in the
// `litRows` rows nearest the nadir (the last rows) and black above, so that the lit cap spans
// litRows / 8 of the polar angle from the nadir.
constexpr uint32 kDomeWidth = 16, kDomeHeight = 8;

bool writeDomeImage(const std::string& path, uint32 litRows) {
    vessa_sdk::impl::ImageIo* io = vessa_sdk::impl::imageIo();
    if (!io) return false;
    std::vector<math::Vec3f> texels(kDomeWidth * kDomeHeight, math::Vec3f(0, 0, 0));
    for (uint32 y = kDomeHeight - litRows; y < kDomeHeight; ++y)
        for (uint32 x = 0; x < kDomeWidth; ++x) texels[y * kDomeWidth + x] = math::Vec3f(1, 1, 1);
    const vessa_sdk::impl::PixelView view{texels.data(), int(kDomeWidth), int(kDomeHeight), 3,
                                          vessa_sdk::impl::PixelType::Float};
    std::string error;
    return io->writeImage(path.c_str(), view, error);
}

// The scene's environment: an image dome of the file, luminance 1, nearest texels so that the
// cap's edge stays sharp.
void imageDome(KorvelScene& scene, const std::string& path) {
    vessa_sdk::Node dome = scene.host.createNode("imageDome", "dome");
    dome.setPath(String(path.c_str()));
    dome.input("interpolation").setString("nearest");
    scene.settings.input("environment") = dome;
}

// The domes written once: all white, and lit in the one row about the nadir.
struct DomeImages {
    qm::testing::TempFolder folder;
    std::string white = folder.path() + "/white.exr";
    std::string cap = folder.path() + "/cap.exr";
    bool made = writeDomeImage(white, kDomeHeight) && writeDomeImage(cap, 1);
};

const DomeImages& domeImages() {
    static const DomeImages images;
    return images;
}

// What a white texel of a dome of luminance 1 reads, seen straight from the camera: every pixel
// of an empty scene under the white dome.
double whiteTexelValue() {
    static const double value = [] {
        KorvelScene scene(kSize);
        imageDome(scene, domeImages().white);
        const KorvelImage image = renderKorvel(scene, {});
        return image.failed || image.xyz.empty() ? 0.0 : double(image.xyz[0].y);
    }();
    return value;
}

// A ball under a white image dome: light sampling draws the dome through its importance map and
// the escaped paths are weighted against it, so the ball converges to the reflectance times the
// dome, as under the colour dome; counting the dome twice, or dropping one of the two
// strategies' shares, misses it by far more than the four standard errors allowed.
TEST(ImageDome, ABallUnderAWhiteDomeReflectsItTimesItsReflectance) {
    ASSERT_TRUE(domeImages().made);
    const double white = whiteTexelValue();
    ASSERT_GT(white, 0);
    const FurnaceMasks& masks = furnaceMasks();
    for (const double reflectance : {0.5, 0.8}) {
        SCOPED_TRACE(reflectance);
        KorvelScene scene(kSize);
        imageDome(scene, domeImages().white);
        scene.sphere("ball", {0, 0, 0}, 1, scene.lambert("white", reflectance));
        const KorvelImage image = renderKorvel(scene, {});
        ASSERT_FALSE(image.failed) << image.log;
        const PixelMean ball = meanOver(image, masks.ball);
        const PixelMean dome = meanOver(image, masks.dome);
        EXPECT_NEAR(dome.mean, white, white * 1e-4);
        EXPECT_NEAR(ball.mean, reflectance * white, 4 * ball.error + white * 1e-4)
            << "standard error " << ball.error / white;
    }
}

// A glossy lobe sends its paths out as specular reflections, into the reflection slot's own copy
// of the dome: weighted against the illumination slot's light sampling as any escaped path, the
// conductor keeps under the white image dome exactly the share it keeps under the colour dome
// (left unweighted it takes 0.6 % more). Four standard errors of both renders.
TEST(ImageDome, AGlossyConductorKeepsTheShareItKeepsUnderTheColourDome) {
    ASSERT_TRUE(domeImages().made);
    const FurnaceMasks& masks = furnaceMasks();
    const auto render = [&](bool imageLit, uint32 samples) {
        KorvelScene scene(kSize);
        if (imageLit)
            imageDome(scene, domeImages().white);
        else
            scene.uniformDome(1.0);
        const vessa_sdk::Node metal = scene.host.createNode("conductor", "metal");
        metal.input("reflectance") = math::Rgba(1, 1, 1, 1);
        metal.input("roughness") = 10.0;
        scene.sphere("ball", {0, 0, 0}, 1, metal);
        KorvelRenderOptions options;
        options.samples = samples;
        const KorvelImage image = renderKorvel(scene, options);
        EXPECT_FALSE(image.failed) << image.log;
        PixelMean ball = meanOver(image, masks.ball);
        const double dome = imageLit ? whiteTexelValue() : masks.domeValue;
        ball.mean /= dome;
        ball.error /= dome;
        return ball;
    };
    const PixelMean colour = render(false, 128);
    const PixelMean image = render(true, 128);
    EXPECT_NEAR(image.mean, colour.mean, 4 * std::hypot(image.error, colour.error))
        << "standard errors " << image.error << " " << colour.error;
}

// A Lambert wall facing the nadir under a dome lit only in the cap of polar angle t about the
// nadir: the wall's radiance is r L sin^2 t. Pure BSDF sampling finds the cap with probability
// p = sin^2 t per path and brings r L or nothing, a pixel variance of (r L)^2 p (1 - p) / spp;
// drawing the cap from the importance map must do far better than that, and keep the mean.
TEST(ImageDome, ASmallBrightCapLightsAWallWithFarLessNoiseThanBsdfSamplingAlone) {
    ASSERT_TRUE(domeImages().made);
    const double white = whiteTexelValue();
    ASSERT_GT(white, 0);
    constexpr double kReflectance = 0.5;
    KorvelScene scene(kSize);
    imageDome(scene, domeImages().cap);
    scene.box("wall", {0, 0, 0.05}, {10, 10, 0.1}, scene.lambert("wall", kReflectance));
    KorvelRenderOptions options;
    const KorvelImage image = renderKorvel(scene, options);
    ASSERT_FALSE(image.failed) << image.log;
    const PixelMean wall = meanOver(image, allPixels(image));

    const double p = std::pow(std::sin(M_PI / kDomeHeight), 2);
    const double expected = kReflectance * white * p;
    EXPECT_NEAR(wall.mean, expected, 4 * wall.error + white * 1e-4)
        << "standard error " << wall.error / expected;
    const double bsdfOnly =
        std::pow(kReflectance * white, 2) * p * (1 - p) / double(options.samples);
    const double variance = wall.error * wall.error * double(wall.count);
    EXPECT_LT(variance, 0.1 * bsdfOnly) << variance / bsdfOnly;
}

// The luminance of a directional light's emitter (its radiance scale over its reference white's
// radiometric value, times that white's luminance, as a dome of that luminance would have it); 0
// for any other emitter.
double luminanceOf(const Emitter* light) {
    const auto* emitter = dynamic_cast<const EmitterDirectional*>(light);
    if (!emitter || !(emitter->radiometricReference > 0)) return 0;
    return double(emitter->radianceScale) * emitter->luminousReference /
           emitter->radiometricReference;
}

// The luminance of the scene's one directional light, read from its emitter in the built world;
// 0 when the world lists no single distant disk.
double distantLuminance(KorvelScene& scene) {
    vessa::testing::KorvelWorld world;
    if (!world.build(scene)) return 0;
    const std::vector<DistantDisk>& disks = world.engineScene()->environmentState.distantDisks;
    EXPECT_EQ(disks.size(), 1u);
    return disks.size() == 1 ? luminanceOf(disks[0].emitter) : 0.0;
}

// A directional light of angular diameter s is a disk at infinity of constant radiance L: it
// lights a Lambert wall at incidence angle a with irradiance pi L sin^2(s / 2) cos a (exact for a
// disk wholly above the wall's horizon), so the wall reads r L sin^2(s / 2) cos a.
struct DistantLight {
    double sizeDegrees, incidenceDegrees;
};

TEST(DistantDisk, LightsAWallByItsSolidAngleAndIncidence) {
    const double white = whiteTexelValue();
    ASSERT_GT(white, 0);
    constexpr double kReflectance = 0.5;
    for (const DistantLight row : {DistantLight{5, 0}, DistantLight{5, 60}, DistantLight{2, 30}}) {
        SCOPED_TRACE(row.incidenceDegrees);
        KorvelScene scene(kSize);
        scene.box("wall", {0, 0, 0.05}, {10, 10, 0.1}, scene.lambert("wall", kReflectance));
        const double a = row.incidenceDegrees * M_PI / 180;
        // A turn about x: the light's axis leans by a from the wall's normal.
        math::Mat4d tilt = math::Mat4d::scale(1, 1, 1);
        tilt.m[5] = tilt.m[10] = std::cos(a);
        tilt.m[6] = std::sin(a);
        tilt.m[9] = -std::sin(a);
        const vessa_sdk::Node lamp = scene.xform("lamp", tilt, {});
        const vessa_sdk::Node light = scene.under(lamp, "directionalLight", "far");
        light.input("size") = row.sizeDegrees;
        light.input("intensity") = 1e-3;
        scene.bounceLimits(1);
        const KorvelImage image = renderKorvel(scene, {});
        ASSERT_FALSE(image.failed) << image.log;

        const double luminance = distantLuminance(scene);
        const PixelMean wall = meanOver(image, allPixels(image));
        const double half = row.sizeDegrees * M_PI / 360;
        const double expected =
            kReflectance * white * luminance * std::pow(std::sin(half), 2) * std::cos(a);
        ASSERT_GT(expected, 0);
        // Reruns of the oblique rows spread by more than their pixel spread says (the sample
        // sequences tie neighbouring pixels together): 0.2 % more than four standard errors.
        EXPECT_NEAR(wall.mean, expected, 4 * wall.error + expected * 2e-3)
            << "standard error " << wall.error / expected;
    }
}

// The scene's sun is a distant disk of its own, bound to the illumination slot: aimed along the
// wall's normal by a direction xform, it lights the wall as a directional light of its size does.
TEST(DistantDisk, TheScenesSunLightsAWallAsADiskOfItsSize) {
    const double white = whiteTexelValue();
    ASSERT_GT(white, 0);
    constexpr double kReflectance = 0.5, kSizeDegrees = 5;
    KorvelScene scene(kSize);
    scene.box("wall", {0, 0, 0.05}, {10, 10, 0.1}, scene.lambert("wall", kReflectance));
    const vessa_sdk::Node sun = scene.host.createNode("sun", "sun");
    sun.input("direction") = scene.xform("aim", {0, 0, 0});
    sun.input("size") = kSizeDegrees;
    scene.settings.input("sun") = sun;
    scene.bounceLimits(1);
    const KorvelImage image = renderKorvel(scene, {});
    ASSERT_FALSE(image.failed) << image.log;

    vessa::testing::KorvelWorld world;
    ASSERT_TRUE(world.build(scene));
    const double luminance =
        luminanceOf(world.engineScene()->environmentState.environmentSets[1].sun.get());
    const double expected =
        kReflectance * white * luminance * std::pow(std::sin(kSizeDegrees * M_PI / 360), 2);
    ASSERT_GT(expected, 0);
    const PixelMean wall = meanOver(image, allPixels(image));
    EXPECT_NEAR(wall.mean, expected, 4 * wall.error + expected * 1e-4)
        << "standard error " << wall.error / expected;
}

// A mirror facing the camera shows it the directional light behind it: the rays the mirror sends
// back leave the world and meet the light's disk, whose radiance the middle pixels read (times
// the mirror's own reflectance, which the same mirror under a dome of luminance 1 gives);
// pixels that look past the disk's edge see the black dome. The disk is wide, 20 degrees, so
// that the share light sampling takes of it through the mirror's sharp lobe is below 1e-3.
TEST(DistantDisk, AMirrorShowsTheDiskAtItsRadiance) {
    const double white = whiteTexelValue();
    ASSERT_GT(white, 0);
    const auto mirrorScene = [] {
        KorvelScene scene(kSize);
        const vessa_sdk::Node metal = scene.host.createNode("conductor", "mirror");
        metal.input("reflectance") = math::Rgba(1, 1, 1, 1);
        metal.input("roughness") = 0.0;
        scene.box("wall", {0, 0, 0.05}, {10, 10, 0.1}, metal);
        return scene;
    };
    KorvelScene domeLit = mirrorScene();
    imageDome(domeLit, domeImages().white);
    const KorvelImage reference = renderKorvel(domeLit, {});
    ASSERT_FALSE(reference.failed) << reference.log;

    KorvelScene lit = mirrorScene();
    const vessa_sdk::Node light =
        lit.under(lit.xform("lamp", {0, 0, 0}), "directionalLight", "far");
    light.input("size") = 20.0;
    light.input("intensity") = 1e-3;
    const KorvelImage image = renderKorvel(lit, {});
    ASSERT_FALSE(image.failed) << image.log;
    const double luminance = distantLuminance(lit);
    ASSERT_GT(luminance, 0);

    for (const uint32 y : {kSize / 2 - 1, kSize / 2})
        for (const uint32 x : {kSize / 2 - 1, kSize / 2}) {
            const double mirrored = reference.at(x, y).y;
            ASSERT_GT(mirrored, 0.5 * white) << x << " " << y;
            EXPECT_NEAR(image.at(x, y).y, mirrored * luminance, mirrored * luminance * 1e-3)
                << x << " " << y;
        }
    for (const uint32 corner : {0u, kSize - 1}) EXPECT_EQ(image.at(corner, corner).y, 0.0f);
}

// The harness writes the linear image as float EXR through the image module when asked: the
// image library's own reader sees the very floats the render made.
TEST(KorvelRenderFile, TheLinearImageGoesToAFloatExr) {
    qm::testing::TempFolder folder;
    KorvelScene scene = vessa::testing::lambertBallUnderDome(0.5, kSize);
    KorvelRenderOptions options;
    options.samples = 4;
    options.exrPath = folder.path() + "/furnace.exr";
    const KorvelImage image = renderKorvel(scene, options);
    ASSERT_FALSE(image.failed) << image.log;
    const std::string raw = folder.path() + "/furnace.bin";
    qm::testing::BinaryWriter out(raw);
    out.put(image.width).put(image.height).put(image.xyz.data(), image.xyz.size());
    ASSERT_TRUE(out.close());
    EXPECT_EQ(qm::testing::runOracle(VESSA_KORVEL_TESTDATA, "linear_exr_oracle.py",
                                     options.exrPath + " " + raw),
              0);
}

// A thread with no work left and no pool to wait in ends the loop at once; the job's traps and
// flush modes go with it, and the thread's own rounding and control word come back.
using StageLoopJob = vessa_sdk::testing::RenderSceneFixture;

TEST_F(StageLoopJob, GivesTheThreadItsFloatingPointEnvironmentBack) {
    Solver solver(false, settings, beauty);
    std::thread worker([&] {
        Thread thread;
        ASSERT_TRUE(thread.paths.create());
        thread.solver = &solver;
        constexpr unsigned kFlushBits = (1u << 15) | (1u << 6);
        _mm_setcsr(_mm_getcsr() & ~kFlushBits);
        std::fesetround(FE_TOWARDZERO);
        const unsigned control = _mm_getcsr();
        const int traps = fegetexcept();
        runStageLoop(solver, thread);
        EXPECT_EQ(_mm_getcsr(), control);
        EXPECT_EQ(fegetexcept(), traps);
        EXPECT_EQ(std::fegetround(), FE_TOWARDZERO);
        EXPECT_EQ(thread.profile, &threadProfileTimers());
        std::fesetround(FE_TONEAREST);
    });
    worker.join();
}

}  // namespace
}  // namespace qm::vessa::korvel::cpu
