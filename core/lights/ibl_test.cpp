#include "core/lights/ibl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "core/engine/environment_makers.h"
#include "core/lights/ibl_pixels.h"
#include "core/sampling/spectrum.h"
#include "core/testing/light_scene_test_support.h"
#include "corelib/test_support.h"
#include "corelib/testing/file_test_support.h"
#include "sdk/colour/loaded_image_cache.h"
#include "sdk/testing/image_file_test_support.h"

namespace qm::vessa {
namespace {

using testing::gridSet;

// The dome's image files, made once by one oiiotool run: a 4 x 2 float gradient with a distinct
// colour at every texel, a two-channel image, an 8-bit sRGB mid-grey PNG, and float images with
// NaN and negative values.
struct IblFiles {
    qm::testing::TempFolder folder;
    bool made = false;

    IblFiles() {
        const std::string f = folder.path() + "/";
        made = vessa_sdk::testing::runOiiotool(
            "--pattern fill:topleft=1,0,0:topright=0,1,0:bottomleft=0,0,1:bottomright=1,1,1 4x2 3 "
            "-d float -o " +
            f +
            "grid.exr "
            "--pattern constant:color=0.5,0.5 2x2 2 -d float -o " +
            f +
            "two.exr "
            "--pattern constant:color=0.50196078 4x2 3 -d uint8 -o " +
            f +
            "grey.png "
            "--pattern constant:color=-1,0.25,0.25 4x2 3 --powc 0.5 -d float -o " +
            f +
            "nan.exr "
            "--pattern constant:color=-2,1,1 4x2 3 -d float -o " +
            f + "negative.exr");
        qm::testing::writeBytes(f + "text.exr", "not an image at all\n");
    }
    std::string operator/(const char* name) const { return folder / name; }
};

struct IblFixture : testing::LightSceneFixture {
    static void SetUpTestSuite() { files = std::make_unique<IblFiles>(); }
    static void TearDownTestSuite() { files.reset(); }
    void SetUp() override {
        LightSceneFixture::SetUp();
        ASSERT_TRUE(files->made) << "oiiotool could not make the dome images";
    }

    vessa_sdk::Node domeOf(const std::string& path) {
        vessa_sdk::Node node = create("imageDome", "dome");
        node.setPath(String(path.c_str()));
        return node;
    }
    // Updates the dome as the illumination slot; the log it wrote.
    std::string update(const vessa_sdk::Node& node, bool& ok) {
        return qm::testing::consoleOutputOf([&] { ok = dome.update(cache, node, {}, 1); });
    }
    bool load(const vessa_sdk::Node& node) {
        bool ok = false;
        update(node, ok);
        dome.prepareFor(1, math::Vec2u(4, 2));
        return ok;
    }
    math::Vec3f stored(uint32 x, uint32 y) const {
        const float* p = dome.emitter.image->floats() + (y * dome.emitter.width() + x) * 3;
        return math::Vec3f(p[0], p[1], p[2]);
    }
    static double3 toward(float u, float v) { return latLongDirection(float2(u, v)); }
    static float3 narrow(const double3& d) { return float3(float(d.x), float(d.y), float(d.z)); }

    static inline std::unique_ptr<IblFiles> files;
    LoadedImageCache cache{4};
    Ibl dome;
    WavelengthSet set = gridSet(96);
};

void expectTexel(const math::Vec3f& got, const math::Vec3f& expected, float tolerance = 1e-6f) {
    EXPECT_NEAR(got.x, expected.x, tolerance);
    EXPECT_NEAR(got.y, expected.y, tolerance);
    EXPECT_NEAR(got.z, expected.z, tolerance);
}

TEST_F(IblFixture, IsTheImageDomeClass) {
    const EnvironmentMaker maker = environmentMaker(EnvironmentClass::Ibl);
    ASSERT_TRUE(maker.make && maker.update && maker.imageSurface && maker.imageEmitter);
    std::unique_ptr<Environment> made = maker.make();
    ASSERT_NE(dynamic_cast<Ibl*>(made.get()), nullptr);
    EXPECT_FALSE(made->isProcedural());
    EXPECT_EQ(maker.imageSurface(*made), nullptr) << "no image, nothing to place";

    // A file that cannot be loaded still serves the slot, black, so that the render goes on.
    const vessa_sdk::Node missing = domeOf(*files / "missing.exr");
    std::string log;
    bool served = false;
    log = qm::testing::consoleOutputOf([&] {
        served = maker.update(*made, EnvironmentUpdate{missing, {}, nullptr, 1});
    });
    EXPECT_TRUE(served);
    EXPECT_NE(log.find("IBL file not found: "), std::string::npos) << log;
    EXPECT_EQ(maker.imageEmitter(*made), nullptr);

    ASSERT_TRUE(
        maker.update(*made, EnvironmentUpdate{domeOf(*files / "grid.exr"), {}, nullptr, 1}));
    EXPECT_EQ(maker.imageSurface(*made), &static_cast<Ibl&>(*made).map);
    EXPECT_EQ(maker.imageEmitter(*made), &static_cast<Ibl&>(*made).emitter);
}

// A path escaping into another slot's dome meets the illumination slot's light only when that
// dome shows the same image the same way: the same dome node and no image of the slot's own.
TEST_F(IblFixture, SlotsOfOneDomeShareTheirLighting) {
    const vessa_sdk::Node node = domeOf(*files / "grid.exr");
    ASSERT_TRUE(load(node));
    Ibl same, overridden, otherDome;
    ASSERT_TRUE(same.update(cache, node, {}, 2));
    vessa_sdk::Node image = create("imageDome", "grey");
    image.setPath(String((*files / "grey.png").c_str()));
    ASSERT_TRUE(overridden.update(cache, node, image, 3));
    ASSERT_TRUE(otherDome.update(cache, domeOf(*files / "grid.exr"), {}, 0));
    EXPECT_TRUE(dome.sharesLighting(dome));
    EXPECT_TRUE(same.sharesLighting(dome));
    EXPECT_TRUE(dome.sharesLighting(same));
    EXPECT_FALSE(overridden.sharesLighting(dome)) << "the slot shows an image of its own";
    EXPECT_FALSE(otherDome.sharesLighting(dome)) << "another node, another transform";
    const std::unique_ptr<Environment> plain = environmentMaker(EnvironmentClass::ColorDome).make();
    ASSERT_NE(plain, nullptr);
    EXPECT_FALSE(plain->sharesLighting(dome));
    EXPECT_FALSE(dome.sharesLighting(*plain));
    EXPECT_TRUE(plain->sharesLighting(*plain));
}

// Every failure logs its message once, leaves the dome black without a map (releasing an image
// loaded before) and lets the render go on; an empty path says nothing.
TEST_F(IblFixture, FailedLoadsLeaveTheDomeBlack) {
    struct Case {
        const char* file;
        const char* message;
    };
    const std::string missing = *files / "missing.exr";
    const Case cases[] = {
        {"missing.exr", "IBL file not found: "},
        {"text.exr", "IBL file could not be read: "},
        {"two.exr", "IBL file contains unsupported format: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_TRUE(load(domeOf(*files / "grid.exr")));
        ASSERT_TRUE(dome.emitter.image);
        bool ok = true;
        const std::string path = *files / c.file;
        const std::string log = update(domeOf(path), ok);
        EXPECT_FALSE(ok);
        const std::string message = c.message + path;
        const size_t at = log.find(message);
        EXPECT_NE(at, std::string::npos) << log;
        EXPECT_EQ(log.find("IBL file", at + 1), std::string::npos) << log;
        EXPECT_FALSE(dome.emitter.image);
        const Intersector* map = nullptr;
        const Emitter* light = nullptr;
        EXPECT_FALSE(dome.importanceMap(map, light));
        EXPECT_FALSE(dome.map.sampled());
        float out[8];
        EXPECT_EQ(dome.radiance(out, set, float3(0, 0, 1)), Environment::kNoCell);
        for (float v : out) EXPECT_EQ(v, 0);
    }
    bool ok = true;
    EXPECT_EQ(update(domeOf(""), ok).find("IBL"), std::string::npos);
    EXPECT_FALSE(ok);
}

TEST_F(IblFixture, ReadsTexelsNearestAndBilinear) {
    ASSERT_TRUE(load(domeOf(*files / "grid.exr")));
    ASSERT_EQ(dome.emitter.width(), 4u);
    ASSERT_EQ(dome.emitter.height(), 2u);
    EXPECT_GT(stored(0, 0).x, stored(0, 0).z) << "the top-left texel is the red corner";

    for (uint32 x = 0; x < 4; ++x)
        for (uint32 y = 0; y < 2; ++y) {
            const float2 uv((float(x) + 0.5f) / 4, (float(y) + 0.3f) / 2);
            expectTexel(dome.emitter.texelNearest(uv, IblSphericalMap::cellOf(uv)), stored(x, y));
        }
    // The nearest texel stays in the cell even when uv lies outside it.
    const float2 edge(0.2499f, 0.1f);
    expectTexel(dome.emitter.texelNearest(edge, IblSphericalMap::cellOf(float2(0.26f, 0.1f))),
                stored(1, 0));

    // u = 0.99: 0.54 of the last column's centre, 0.46 of the first's across the seam; the row
    // centre takes its row alone, and rows clamp at the bottom edge.
    const math::Vec3f seam = stored(3, 0) * 0.54f + stored(0, 0) * 0.46f;
    expectTexel(dome.emitter.texelBilinear(float2(0.99f, 0.25f)), seam, 1e-5f);
    expectTexel(dome.emitter.texelBilinear(float2(0.375f, 0.99f)), stored(1, 1), 1e-6f);

    // A secondary ray blends, a ray that must agree with the map's cell takes the nearest.
    float blended[8], nearest[8], expected[8];
    const float3 d = narrow(toward(0.99f, 0.25f));
    dome.radianceFor(blended, set, d, float2(0, 0), Ibl::kSecondaryRay);
    dome.emitter.radianceRgb(expected, set, seam);
    for (int j = 0; j < 8; ++j) EXPECT_NEAR(blended[j], expected[j], 1e-4f * expected[j]);
    dome.radianceFor(nearest, set, d, float2(0, 0), Ibl::kNearestRay);
    dome.emitter.radianceRgb(expected, set, stored(3, 0));
    for (int j = 0; j < 8; ++j) EXPECT_NEAR(nearest[j], expected[j], 1e-5f * expected[j]);

    // A direction that is no number reads an edge texel, never outside the image.
    for (const Ibl::RayKind kind : {Ibl::kSecondaryRay, Ibl::kNearestRay}) {
        dome.radianceFor(nearest, set, float3(NAN, 0, 0), float2(0, 0), kind);
        for (float v : nearest) EXPECT_TRUE(std::isfinite(v));
    }
}

// Camera rays of a "screen" dome read the texel under their raster position; secondary rays
// along the same direction read the spherical mapping.
TEST_F(IblFixture, ScreenProjectionServesCameraRaysOnly) {
    vessa_sdk::Node node = domeOf(*files / "grid.exr");
    node.input("projection").setString("screen");
    node.input("interpolation").setString("nearest");
    ASSERT_TRUE(load(node));
    ASSERT_EQ(dome.emitter.projection, IblEmitter::kScreen);
    const float3 d = narrow(toward(0.625f, 0.75f));  // texel (2, 1) by the spherical mapping
    float camera[8], secondary[8], topLeft[8], spherical[8];
    dome.emitter.radianceRgb(topLeft, set, stored(0, 0));
    dome.emitter.radianceRgb(spherical, set, stored(2, 1));
    dome.radianceFor(camera, set, d, float2(0, 0), Ibl::kCameraRay);
    dome.radianceFor(secondary, set, d, float2(0, 0), Ibl::kSecondaryRay);
    for (int j = 0; j < 8; ++j) {
        EXPECT_FLOAT_EQ(camera[j], topLeft[j]);
        EXPECT_FLOAT_EQ(secondary[j], spherical[j]);
    }
    // Off the screen the camera sees black.
    dome.radianceFor(camera, set, d, float2(4, 0), Ibl::kCameraRay);
    for (float v : camera) EXPECT_EQ(v, 0);
}

TEST_F(IblFixture, HemisphericalDomeIsBlackAtTheHorizon) {
    vessa_sdk::Node node = domeOf(*files / "grid.exr");
    node.input("hemispherical").setBool(true);
    ASSERT_TRUE(load(node));
    struct Case {
        float z;
        bool lit;
    };
    for (const Case& c :
         {Case{0, false}, Case{-0.5f, false}, Case{5e-7f, false}, Case{2e-6f, true}}) {
        SCOPED_TRACE(c.z);
        const float r = std::sqrt(1 - c.z * c.z);
        float out[8];
        dome.radiance(out, set, float3(r, 0, c.z));
        EXPECT_EQ(out[0] > 0, c.lit);
    }
}

// A white texel of a dome of luminance 1 and multiplier 2 has luminance 2, whatever the white's
// own luminance through the emission basis.
TEST_F(IblFixture, WhiteTexelHasTheDomesLuminance) {
    vessa_sdk::Node node = domeOf(*files / "grid.exr");
    node.input("luminance").setReal(1);
    node.input("multiplier").setReal(2);
    ASSERT_TRUE(load(node));
    EXPECT_FLOAT_EQ(dome.emitter.scale, 2);
    EXPECT_GT(dome.emitter.luminousReference, 0);
    RegularSpectrum radiance;
    ASSERT_TRUE(radiance.init(kSpectralBins, kSpectralFirstNm, kSpectralLastNm));
    for (uint32 first = 0; first < kSpectralBins; first += 8) {
        float out[8];
        dome.emitter.radianceRgb(out, gridSet(first), math::Vec3f(1, 1, 1));
        for (uint32 j = 0; j < 8; ++j) radiance.values[first + j] = out[j];
    }
    EXPECT_NEAR(radiance.luminance(), 2, 2e-5);
}

TEST_F(IblFixture, SrgbPngIsLinearised) {
    ASSERT_TRUE(load(domeOf(*files / "grey.png")));
    const double expected = vessa_sdk::testing::srgbDecoded(128.0 / 255);
    EXPECT_NEAR(expected, 0.2158, 1e-4);
    const float2 uv(0.5f, 0.5f);
    expectTexel(dome.emitter.texelNearest(uv, IblSphericalMap::cellOf(uv)),
                math::Vec3f(float(expected), float(expected), float(expected)), 2e-4f);
}

// NaN and negative texels of a file read as 0, with one warning per image.
TEST_F(IblFixture, InvalidTexelsReadAsBlack) {
    struct Case {
        const char* file;
        math::Vec3f texel;
    };
    for (const Case& c : {Case{"nan.exr", {0, 0.5f, 0.5f}}, Case{"negative.exr", {0, 1, 1}}}) {
        SCOPED_TRACE(c.file);
        bool ok = false;
        const std::string log = update(domeOf(*files / c.file), ok);
        ASSERT_TRUE(ok);
        const std::string warning = "IBL file has invalid pixels: " + (*files / c.file);
        const size_t at = log.find(warning);
        EXPECT_NE(at, std::string::npos) << log;
        EXPECT_EQ(log.find(warning, at + 1), std::string::npos);
        const float2 uv(0.1f, 0.7f);
        expectTexel(dome.emitter.texelNearest(uv, IblSphericalMap::cellOf(uv)), c.texel, 1e-6f);
        expectTexel(dome.emitter.texelBilinear(uv), c.texel, 1e-6f);
        EXPECT_TRUE(dome.map.sampled());
        // Loading the unchanged file again says nothing more.
        EXPECT_EQ(update(domeOf(*files / c.file), ok).find("invalid"), std::string::npos);
    }
}

}  // namespace
}  // namespace qm::vessa
