/*
 * Checks the thick lens in three ways: solved constants against closed formulas, single rays
 * against the lens geometry, and ten thousand traced rays against an external script. The first
 * fixture fills the lens settings directly in metres; a test alters them and then calls setUp,
 * which sizes the film and solves the lens. The second fixture reaches the same lens through scene
 * nodes and update, capturing the console so that messages can be compared.
 */
#include "core/camera/camera_thick_lens.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "core/testing/camera_scene_test_support.h"
#include "core/testing/camera_test_support.h"
#include "core/testing/oracle_test_support.h"
#include "corelib/test_support.h"
#include "corelib/testing/file_test_support.h"

namespace qm::vessa {
namespace {

using qm::testing::BinaryWriter;
using qm::testing::runOracle;

// An 85 mm lens focused at 0.43 m: a 4 cm radius element 1 mm thick at f/32, on a 36 x 24 mm film
// read into 300 x 200 pixels, at (0, 0, -1) looking along +z.
class ThickLens : public ::testing::Test {
protected:
    ThickLens() {
        settings.transform = math::Mat4::translation(0, 0, -1);
        settings.focalLength = 0.085f;
        settings.focusDistance = 0.43f;
        settings.radius = 0.04f;
        settings.thickness = 0.001f;
        settings.fStop = 32;
        settings.abbe = 64.17f;
    }
    // The film is sized first because the lens takes the sensor as it stands. A test that alters
    // the settings must call this again before the change reaches the camera.
    bool setUp() {
        testing::setFilm(camera.sensor(), 0.036f, 0.024f, 300, 200);
        return camera.setUp(settings, Projection::perspective, "lens");
    }

    LensSettings settings;
    CameraThickLens camera;
};

TEST_F(ThickLens, SolvesTheElementForTheFocusDistance) {
    ASSERT_TRUE(setUp());
    ASSERT_TRUE(camera.valid());
    const double f = 1 / (1 / 0.43 + 1 / 0.085);
    EXPECT_NEAR(f, 0.070971, 1e-6);
    EXPECT_NEAR(camera.ior(), 1.28258, 1e-5);
    EXPECT_NEAR(camera.effectiveFocalLength(), 0.070971, 1e-6);
    EXPECT_NEAR(camera.focalLength(), 0.084985, 1e-6);
    // The radius follows the effective focal length, not the 0.085 setting: 0.070971 / 32 / 2 =
    // 0.0011089, where 0.085 would give 0.001328.
    EXPECT_NEAR(camera.apertureRadius(), 0.0011089, 1e-7);
    EXPECT_FALSE(camera.lensTooThick());
    // The lensmaker's equation holds for the solved index.
    const double n = camera.ior(), R = 0.04, d = 0.001;
    EXPECT_NEAR(1 / f, (n - 1) * (2 / R - (n - 1) * d / (n * R * R)), 1e-4 / f);
    // The thick lens images o' onto i.
    const double k = camera.effectiveFocalLength();
    // The object distance counts from the front principal plane, which lies k (n - 1) d / (n R),
    // about 0.39 mm, behind the front vertex, so o is about 0.43039.
    const double o = 0.43 + k * (n - 1) * d / (n * R);
    EXPECT_NEAR(1 / o + 1 / camera.focalLength(), 1 / k, 1e-3 / k);
    EXPECT_NEAR(camera.lensPdf() * M_PI * std::pow(camera.apertureRadius(), 2), 1, 1e-6);
    double distance = 0;
    float2 raster;
    // The projection is refused, yet the distance is still filled in: from the eye at z = -1 to
    // the point at z = 1 is 2.
    EXPECT_FALSE(camera.projectToRasterFromEye(distance, raster, double3(0, 0, 1)));
    EXPECT_NEAR(distance, 2, 1e-6);
}

TEST_F(ThickLens, CauchyDispersionFromTheAbbeNumber) {
    const double nd = 1.5168, vd = 64.17;
    EXPECT_NEAR(cauchyIndex(nd, vd, 589.3), nd, 1e-6);
    // The Abbe number is (nd - 1) / (nF - nC), so the F and C indices must differ by 0.5168 /
    // 64.17, about 0.00805.
    EXPECT_NEAR(cauchyIndex(nd, vd, 486.1) - cauchyIndex(nd, vd, 656.3), (nd - 1) / vd, 1e-4);
    EXPECT_GT(cauchyIndex(nd, vd, 400), cauchyIndex(nd, vd, 700));
}

TEST_F(ThickLens, WeightsWithAndWithoutDispersion) {
    const float wavelengths[8] = {400, 440, 480, 520, 560, 600, 640, 680};
    for (bool dispersion : {false, true}) {
        settings.dispersion = dispersion;
        ASSERT_TRUE(setUp());
        float weights[8];
        float3 origin, direction;
        ASSERT_GT(camera.generateRayFloat(origin, direction, weights, wavelengths, float2(150, 100),
                                          float2(0.3f, 0.7f), 5),
                  0);
        // A dispersive ray follows the path of one wavelength, so that one carries 8 and the
        // others 0. The sum is 8 in both cases, which keeps the two modes equally bright on
        // average.
        for (int k = 0; k < 8; ++k)
            EXPECT_EQ(weights[k], dispersion ? (k == 5 ? 8.0f : 0.0f) : 1.0f) << k;
        // The same array is reused with another index, so the 8 left at index 5 must be cleared
        // and not merely joined by one at index 2.
        camera.vignetting(weights, double3(0, 0, 1), 2);
        EXPECT_EQ(weights[2], dispersion ? 8.0f : 1.0f);
        EXPECT_EQ(weights[5], dispersion ? 0.0f : 1.0f);
    }
    // Blue bends more than red through the same points.
    double3 blue, red, origin;
    float weights[8];
    // The loop ends with dispersion on, which these two rays need. They share the raster point and
    // the lens sample, so only the index, 0 for 400 nm and 7 for 680 nm, can part their
    // directions.
    camera.generateRay(origin, blue, weights, wavelengths, float2(20, 30), double2(0.9, 0.5), 0);
    camera.generateRay(origin, red, weights, wavelengths, float2(20, 30), double2(0.9, 0.5), 7);
    EXPECT_GT(double3::length(blue - red), 1e-6);
}

// Writes the lens constants and every ray to a binary file and lets the script judge them; an exit
// status of 0 is a pass. The order of the put calls is the file format, so it must change together
// with the script.
TEST_F(ThickLens, RaysFromAFilmPointMeetAtTheFocusDistance) {
    ASSERT_TRUE(setUp());
    qm::testing::TempFolder folder;
    const std::string path = folder / "thick.bin";
    BinaryWriter out(path);
    const float3 f = camera.direction(),
                 r = float3(camera.frame()[3], camera.frame()[4], camera.frame()[5]),
                 u = float3(camera.frame()[6], camera.frame()[7], camera.frame()[8]);
    // Each sphere centre lies one radius from its vertex, on the glass side. With p at z = -1
    // looking along +z, the front centre is at -1.04 and the rear one, whose vertex is at -1.001,
    // at -0.961.
    const float3 p = camera.position(), front = p - f * 0.04f, rear = p + f * (0.04f - 0.001f);
    out.put(double(camera.ior())).put(0.04).put(0.43).put(double(camera.apertureRadius()));
    for (const float3& v : {f, r, u, p, front, rear, camera.pupilCentre()})
        out.put(double(v.x)).put(double(v.y)).put(double(v.z));
    std::mt19937 random(5);
    std::uniform_real_distribution<double> uniform(0, 1);
    const int points = 10, perPoint = 1000;
    out.put(int32(points)).put(int32(perPoint));
    for (int i = 0; i < points; ++i) {
        // The first half near the centre of the film, the rest anywhere on it.
        const float spanX = i < points / 2 ? 20 : 300, spanY = i < points / 2 ? 20 : 200;
        const float2 raster(150 + float(uniform(random) - 0.5) * spanX,
                            100 + float(uniform(random) - 0.5) * spanY);
        const double3 film = camera.sensorPoint(raster);
        for (int k = 0; k < perPoint; ++k) {
            const double2 lens(uniform(random), uniform(random));
            double2 aperture;
            // The diaphragm is sampled apart from the ray but with the same lens numbers, so that
            // the record can hold the aperture point beside the ray.
            camera.diaphragm()->sample(aperture, lens);
            double3 origin, direction;
            float weights[8];
            ASSERT_GT(camera.generateRay(origin, direction, weights, nullptr, raster, lens, 0), 0);
            out.put(film.x).put(film.y).put(film.z).put(aperture.x).put(aperture.y);
            out.put(origin.x).put(origin.y).put(origin.z);
            out.put(direction.x).put(direction.y).put(direction.z);
        }
    }
    // The file must be closed before the script opens it, or buffered records could be absent.
    ASSERT_TRUE(out.close());
    EXPECT_EQ(runOracle(VESSA_CAMERA_TESTDATA, "camera_oracle.py", "thicklens " + path), 0);
}

TEST_F(ThickLens, ThickerThanItsSphereUsesTheFarFrontRoot) {
    // The thickness exceeds the sphere's diameter of 0.02. The rear vertex at z = -1.025 then lies
    // outside the front sphere, which spans -1.02 to -1, so an axial ray crosses that sphere twice
    // and must leave at the second crossing.
    settings.radius = 0.01f;
    settings.thickness = 0.025f;
    settings.focusDistance = 2;
    settings.fStop = 64;
    ASSERT_TRUE(setUp());
    EXPECT_TRUE(camera.lensTooThick());
    float weights[8];
    double3 origin, direction;
    ASSERT_GT(camera.generateRay(origin, direction, weights, nullptr, float2(150, 100),
                                 double2(0.5, 0.5), 0),
              0);
    // The exit lies on the front sphere, on its far side along the ray.
    const double3 centre(0, 0, -1 - 0.01);
    EXPECT_NEAR(double3::length(origin - centre), 0.01, 1e-6);
    EXPECT_GT(origin.z, centre.z);
}

TEST_F(ThickLens, LensesThatCannotFocusAreInvalid) {
    // Zero and NaN are separate cases because NaN fails every ordered comparison, so a plain range
    // test could let it through. An invalid camera answers a ray request with 0.
    for (float radius : {0.0f, std::nanf("")}) {
        settings.radius = radius;
        EXPECT_FALSE(setUp());
        EXPECT_FALSE(camera.valid());
        float weights[8] = {};
        float3 origin, direction;
        EXPECT_EQ(camera.generateRayFloat(origin, direction, weights, nullptr, float2(1, 1),
                                          float2(0.5f, 0.5f), 0),
                  0);
    }
    EXPECT_FALSE(camera.update(vessa_sdk::Path(), false, false));
}

// The fixture's lens read from a thick-lens node through the library's sensor update.
class ThickLensNodes : public testing::CameraScene {
protected:
    // The type is chosen in the constructor because GoogleTest calls SetUp only after
    // construction, and the base SetUp runs before the values below are written.
    ThickLensNodes() { lensType = "thickLens"; }
    void SetUp() override {
        CameraScene::SetUp();
        holder.input("steps")[uint64(0)]["xform"] = math::Mat4::translation(0, 0, -1);
        // The nodes use other units than LensSettings: 85 and the film size are millimetres,
        // radius 4 and thickness 0.1 are centimetres, and the focus distance is in metres.
        // Together they give the first fixture's lens, hence the same expected index.
        lens.input("steps")[uint64(0)]["focalLen"] = 85.0;
        lens.input("steps")[uint64(0)]["focusDist"] = 0.43;
        lens.input("steps")[uint64(0)]["fStop"] = 32.0;
        lens.input("radius") = 4.0;
        lens.input("thickness") = 0.1;
        camera.input("resolution") = math::Vec2d(300, 200);
        sensor.input("size") = math::Vec2d(36, 24);
    }
    // The console text goes to log, so a test can require silence on success or look for a message
    // on failure.
    bool update() {
        bool updated = false;
        log = qm::testing::consoleOutputOf(
            [&] { updated = lensCamera.update(path(), false, false); });
        return updated;
    }
    CameraThickLens lensCamera;
    std::string log;
};

TEST_F(ThickLensNodes, UpdatesFromItsNodes) {
    ASSERT_TRUE(update()) << log;
    ASSERT_TRUE(lensCamera.valid());
    EXPECT_NEAR(lensCamera.ior(), 1.28258, 1e-5);
    EXPECT_NEAR(lensCamera.effectiveFocalLength(), 0.070971, 1e-6);
    EXPECT_EQ(lensCamera.resolution(), math::Vec2u(300, 200));
    EXPECT_FLOAT_EQ(lensCamera.sensorSize().x, 0.036f);
    EXPECT_FLOAT_EQ(lensCamera.sensorSize().y, 0.024f);
    EXPECT_EQ(log, "");
}

TEST_F(ThickLensNodes, ALensThatCannotFocusIsReported) {
    lens.input("radius").impl()->setReal(0);
    EXPECT_FALSE(update());
    EXPECT_FALSE(lensCamera.valid());
    EXPECT_NE(log.find("Cannot render with lens 'Lens1': the lens cannot focus at this distance."),
              std::string::npos)
        << log;
}

}  // namespace
}  // namespace qm::vessa
