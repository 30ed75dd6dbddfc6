#include "core/camera/camera_thin_lens.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "core/testing/camera_scene_test_support.h"
#include "core/testing/camera_test_support.h"
#include "core/testing/oracle_test_support.h"

namespace qm::vessa {
namespace {

using qm::testing::runOracle;

constexpr float kW = 0.036f, kH = 0.024f;
constexpr uint32 kWidth = 300, kHeight = 200;

double angleBetween(const double3& a, const double3& b) {
    return std::acos(
        std::fmin(1.0, double3::dot(a, b) / (double3::length(a) * double3::length(b))));
}

// A camera at (1, 2, 3) looking along +z, focused 4 m away, on a 36 x 24 mm film read into
// 300 x 200 pixels.
class ThinLens : public ::testing::Test {
protected:
    ThinLens() {
        settings.transform = math::Mat4::translation(1, 2, 3);
        settings.focalLength = 0.05f;
        settings.focusDistance = 4;
        settings.fStop = 2;
    }
    void setUp(Projection projection = Projection::perspective) {
        testing::setFilm(camera.sensor(), kW, kH, kWidth, kHeight);
        camera.sensor().shift = shift;
        camera.setUp(settings, projection);
    }
    // The float ray of a raster point and lens sample; its importance.
    float ray(float3& origin, float3& direction, float2 raster, float2 lens = float2(0.5f, 0.5f)) {
        float weights[8];
        return camera.generateRayFloat(origin, direction, weights, nullptr, raster, lens, 0);
    }

    LensSettings settings;
    float2 shift;
    CameraThinLens camera;
};

TEST_F(ThinLens, PinholeRaysThroughTargetAndFieldOfView) {
    settings.pinhole = true;
    setUp();
    ASSERT_TRUE(camera.valid());
    EXPECT_NEAR(float3::length(camera.target() - float3(1, 2, 7)), 0, 1e-6);
    float3 origin, direction;
    EXPECT_GT(ray(origin, direction, float2(150, 100)), 0);
    EXPECT_NEAR(float3::length(origin - camera.position()), 0, 1e-7);
    EXPECT_NEAR(angleBetween(wide(direction), double3(0, 0, 1)), 0, 1e-6);
    // The edge of the film, and its corner, are half the film off the axis at the focal length.
    ray(origin, direction, float2(0, 100));
    EXPECT_NEAR(angleBetween(wide(direction), double3(0, 0, 1)), std::atan(kW / 2 / 0.05), 1e-5);
    ray(origin, direction, float2(0, 0));
    EXPECT_NEAR(angleBetween(wide(direction), double3(0, 0, 1)),
                std::atan(std::hypot(kW, kH) / 2 / 0.05), 1e-5);
    // Raster x runs to the camera's right, raster y down (the camera's up is -y of its path).
    ray(origin, direction, float2(300, 100));
    EXPECT_GT(float3::dot(direction, camera.sensor().filmSize.x > 0 ? float3(1, 0, 0) : float3()),
              0);
    ray(origin, direction, float2(150, 0));
    EXPECT_LT(direction.y, 0);
    for (float2 raster : {float2(3, 7), float2(290, 190)}) {
        ray(origin, direction, raster, float2(0.9f, 0.1f));
        EXPECT_EQ(origin.x, camera.position().x);
        EXPECT_EQ(origin.z, camera.position().z);
    }
}

TEST_F(ThinLens, ZoomRollAndMirroring) {
    settings.zoom = 2;
    setUp();
    EXPECT_NEAR(float3::length(camera.target() - float3(1, 2, 7)), 0, 1e-6);
    EXPECT_NEAR(float3::length(camera.target() - camera.position()), 2, 1e-6);

    // -90 is 270; the frame's up turns towards the path's x axis for a positive roll.
    const auto upFor = [&](float roll, const math::Mat4& transform) {
        settings.zoom = 1;
        settings.roll = roll;
        settings.transform = transform;
        setUp();
        return float3(camera.frame()[6], camera.frame()[7], camera.frame()[8]);
    };
    const math::Mat4 plain = math::Mat4::translation(1, 2, 3);
    const float3 minus90 = upFor(-90, plain), plus270 = upFor(270, plain);
    EXPECT_NEAR(float3::length(minus90 - plus270), 0, 1e-6);
    EXPECT_NEAR(float3::length(upFor(30, plain) - float3(0.5f, -0.8660254f, 0)), 0, 1e-6);
    // A mirrored path (its x axis flipped) rolls the other way about its own axes.
    const math::Mat4 mirrored(-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1);
    EXPECT_NEAR(float3::dot(upFor(30, mirrored), float3(-1, 0, 0)), -0.5f, 1e-6);
    EXPECT_NEAR(float3::dot(upFor(30, plain), float3(1, 0, 0)), 0.5f, 1e-6);
}

TEST_F(ThinLens, ProjectToRasterInvertsPrimaryRays) {
    settings.pinhole = true;
    shift = float2(0.001f, -0.002f);
    setUp();
    std::mt19937 random(99);
    std::uniform_real_distribution<float> x(0, kWidth), y(0, kHeight), depth(0.5f, 30);
    for (int i = 0; i < 1000; ++i) {
        const float2 raster(x(random), y(random));
        double3 origin, direction;
        float weights[8];
        ASSERT_GT(
            camera.generateRay(origin, direction, weights, nullptr, raster, double2(0.5, 0.5), 0),
            0);
        const double3 point = origin + direction * double(depth(random));
        double distance;
        float2 back;
        ASSERT_TRUE(camera.projectToRasterFromEye(distance, back, point));
        EXPECT_NEAR(back.x, raster.x, 1e-3);
        EXPECT_NEAR(back.y, raster.y, 1e-3);
        EXPECT_NEAR(distance, double3::length(point - origin), 1e-5);
    }
    double distance = 0;
    float2 film(-7, -7);
    EXPECT_FALSE(camera.projectToFilmFromEye(distance, film, double3(1, 2, -2)));
    EXPECT_NEAR(distance, 5, 1e-6);
    EXPECT_FALSE(camera.projectToFilmFromEye(distance, film, wide(camera.position())));
    EXPECT_EQ(distance, 0);
    // In front but off the film.
    float2 raster;
    EXPECT_FALSE(camera.projectToRasterFromEye(distance, raster, double3(1 + 10, 2, 4)));
}

// The sensor's raster-to-film mapping gives the film point the primary rays are made from, and
// tells whether the raster point lies in the film bounds.
TEST_F(ThinLens, RasterToFilmIsThePrimaryRaysFilmPointInsideTheRegion) {
    shift = float2(0.001f, -0.002f);
    setUp();
    Sensor& sensor = camera.sensor();
    sensor.filmBounds = {50, 20, 250, 180};
    const struct {
        float2 raster;
        bool inside;
    } cases[] = {{{150, 100}, true},    {{50, 20}, true},    {{249.5f, 179.5f}, true},
                 {{49.5f, 100}, false}, {{250, 100}, false}, {{100, 180}, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.raster.x << ", " << c.raster.y);
        float2 film(-7, -7);
        EXPECT_EQ(camera.rasterToFilm(film, c.raster), c.inside);
        const float2 expected = camera.rasterToSensor(c.raster);
        EXPECT_NEAR(film.x, expected.x, 1e-7);
        EXPECT_NEAR(film.y, expected.y, 1e-7);
    }
}

TEST_F(ThinLens, FloatAndDoubleRaysAgree) {
    for (Projection projection : {Projection::perspective, Projection::parallel}) {
        SCOPED_TRACE(int(projection));
        setUp(projection);
        EXPECT_EQ(camera.parallel(), projection == Projection::parallel);
        for (float2 raster : {float2(10, 20), float2(150, 100), float2(299, 1)}) {
            float3 origin, direction;
            float weights[8];
            const float importance = camera.generateRayFloat(origin, direction, weights, nullptr,
                                                             raster, float2(0.8f, 0.3f), 0);
            double3 originD, directionD;
            const double importanceD = camera.generateRay(originD, directionD, weights, nullptr,
                                                          raster, double2(0.8, 0.3), 0);
            EXPECT_NEAR(double3::length(wide(origin) - originD), 0, 1e-5);
            EXPECT_NEAR(double3::length(wide(direction) - directionD), 0, 1e-5);
            EXPECT_NEAR(importance, importanceD, 1e-4 * importanceD);
        }
    }
    // Parallel rays all share the forward direction and start across the film.
    float3 a, b, da, db;
    ray(a, da, float2(0, 0));
    ray(b, db, float2(300, 200));
    EXPECT_EQ(float3::length(da - db), 0);
    EXPECT_NEAR(float3::length(a - b), std::hypot(kW, kH), 1e-6);
}

TEST_F(ThinLens, WeightsAndImportance) {
    settings.naturalVignetting = 0.25f;
    setUp();
    float weights[8];
    float3 origin, direction;
    const float centre = camera.generateRayFloat(origin, direction, weights, nullptr,
                                                 float2(150, 100), float2(0.5f, 0.5f), 0);
    for (float w : weights) EXPECT_FLOAT_EQ(w, 1);
    // At the centre c = 1: (o / 1)^2 / film area at the focus plane, G = -o / f.
    const double g = 1 - (4.0 + 0.05) / 0.05;
    EXPECT_NEAR(centre, 16 / (g * g * kW * kH), 1e-4 * centre);
    EXPECT_NEAR(camera.importance(double3(0, 0, 1)), centre, 1e-4 * centre);
    const double c = std::cos(0.3);
    camera.vignetting(weights, double3(std::sin(0.3), 0, c), 3);
    for (float w : weights) EXPECT_NEAR(w, 0.75 / (c * c * c * c) + 0.25, 1e-6);
    // The diaphragm opens to f / N, and the aperture radius is the diaphragm's, not that of the
    // focus-scaled lens.
    EXPECT_NEAR(camera.lensArea(), M_PI * std::pow(0.05 / 2 / 2, 2), 1e-9);
    EXPECT_NEAR(camera.lensPdf() * camera.lensArea(), 1, 1e-6);
    EXPECT_NEAR(camera.effectiveFocalLength(), 1 / (1 / 4.0 + 1 / 0.05), 1e-7);
    EXPECT_EQ(camera.apertureRadius(), camera.diaphragm()->radius());
}

TEST_F(ThinLens, OpticalVignettingCutsCornersOnly) {
    // Lens samples on the edge of the unit square map to the aperture's rim.
    const auto blockedAt = [&](float2 raster) {
        int blocked = 0;
        for (int i = 0; i < 400; ++i) {
            const float along = float(i % 100) / 100;
            const float2 lens[] = {float2(along, 0), float2(1, along), float2(1 - along, 1),
                                   float2(0, 1 - along)};
            float3 origin, direction;
            blocked += ray(origin, direction, raster, lens[i / 100]) == 0;
        }
        return blocked;
    };
    setUp();
    EXPECT_EQ(blockedAt(float2(0, 0)), 0);
    // Half strength: the cat's eye circle, shifted by one aperture radius at the corner, is wider
    // than the aperture by a factor of sqrt(2).
    settings.opticalVignetting = 0.5f;
    setUp();
    const int corner = blockedAt(float2(0, 0));
    EXPECT_GT(corner, 0);
    EXPECT_LT(corner, 400);
    EXPECT_EQ(blockedAt(float2(150, 100)), 0);
    float3 origin, direction;
    EXPECT_GT(ray(origin, direction, float2(150, 100)), 0);
    EXPECT_GT(ray(origin, direction, float2(0, 0)), 0);  // the corner through the lens centre
    // A shifted film keeps the cut of the unshifted film.
    shift = float2(0.003f, 0.002f);
    setUp();
    EXPECT_EQ(blockedAt(float2(150, 100)), 0);
}

// Rays of the image centre through any point of the aperture pass the cat's eye, whatever the
// lens, the focus and the strength: at close focus the diaphragm is wider than the circle of the
// focus-scaled lens, and the second stop may otherwise lie beyond the focus plane, where the
// centre's rays have crossed the axis.
TEST_F(ThinLens, OpticalVignettingNeverCutsTheImageCentre) {
    struct Lens {
        float focalLength, fStop;
        const char* shape;
        uint32 blades;
    };
    const Lens lenses[] = {
        {0.035f, 1.4f, "circular", 0}, {0.2f, 2.8f, "straight", 6}, {0.05f, 0.5f, "circular", 0}};
    const float focusDistances[] = {0.001f, 0.02f, 0.2f, 4, 1000};
    const float strengths[] = {0.25f, 0.5f, 1, 2, 4};
    const float2 shifts[] = {float2(0, 0), float2(0.003f, -0.002f)};
    // Lens samples on a grid of the unit square, its edges (the aperture's rim) included.
    const auto blockedAt = [&](float2 raster) {
        constexpr int kSteps = 24;
        int blocked = 0;
        for (int i = 0; i <= kSteps; ++i) {
            for (int j = 0; j <= kSteps; ++j) {
                float3 origin, direction;
                const float2 sample(float(i) / kSteps, float(j) / kSteps);
                blocked += ray(origin, direction, raster, sample) == 0;
            }
        }
        return blocked;
    };
    for (const Lens& lens : lenses) {
        for (const float focus : focusDistances) {
            for (const float strength : strengths) {
                for (const float2 filmShift : shifts) {
                    settings.focalLength = lens.focalLength;
                    settings.fStop = lens.fStop;
                    settings.shape = lens.shape;
                    settings.blades = lens.blades;
                    settings.focusDistance = focus;
                    settings.opticalVignetting = strength;
                    shift = filmShift;
                    setUp();
                    EXPECT_EQ(blockedAt(float2(150, 100)), 0)
                        << "f " << lens.focalLength << " N " << lens.fStop << " focus " << focus
                        << " strength " << strength << " shift " << filmShift.x;
                }
            }
        }
    }
    // The cat's eye still cuts the corners at close focus.
    settings = LensSettings();
    settings.focalLength = 0.035f;
    settings.fStop = 1.4f;
    settings.focusDistance = 0.2f;
    settings.opticalVignetting = 1;
    shift = float2(0, 0);
    setUp();
    EXPECT_GT(blockedAt(float2(0, 0)), 0);
}

TEST_F(ThinLens, ExposureAndApertureFromSettings) {
    LensSettings s;
    s.exposureMode = "aperture";
    s.fStop = 5.6f;
    s.ev = 14;
    compensateExposure(s);
    EXPECT_NEAR(s.shutter, 522.45f, 0.01f);
    s.exposureMode = "shutter";
    s.fStop = 1;
    compensateExposure(s);
    EXPECT_NEAR(s.fStop, 5.6f, 1e-4f);
    s.exposureMode = "Shutter";  // the modes are exact
    s.fStop = 3;
    compensateExposure(s);
    EXPECT_EQ(s.fStop, 3);

    struct Case {
        const char* shape;
        uint32 blades;
        Diaphragm::Kind kind;
    };
    for (const Case& c :
         {Case{"circular", 6, Diaphragm::kCircular}, Case{"straight", 2, Diaphragm::kCircular},
          Case{"straight", 6, Diaphragm::kPolygonal}}) {
        settings.shape = c.shape;
        settings.blades = c.blades;
        setUp();
        EXPECT_EQ(camera.diaphragm()->kind(), c.kind) << c.shape << c.blades;
        EXPECT_FLOAT_EQ(camera.diaphragm()->radius(), 0.05f / 2 / 2);
    }
    settings.shutter = 0;
    setUp();
    EXPECT_FLOAT_EQ(camera.inverseShutter(), 1e6f);
}

TEST_F(ThinLens, ProjectionsAndPlacement) {
    EXPECT_EQ(projectionOf("Parallel", false, false), Projection::parallel);
    EXPECT_EQ(projectionOf("parallel", true, false), Projection::pseudoParallel);
    EXPECT_EQ(projectionOf("parallel", false, true), Projection::pseudoParallel);
    EXPECT_EQ(projectionOf("VERTICAL", false, false), Projection::vertical);
    EXPECT_EQ(projectionOf("perspective", false, false), Projection::perspective);

    // Pseudo-parallel keeps the target and the half extent seen there, at about one degree.
    settings.zoom = 2;
    setUp(Projection::pseudoParallel);
    EXPECT_NEAR(float3::length(camera.target() - float3(1, 2, 7)), 0, 1e-4);
    const double half = 0.5 * kH;
    EXPECT_NEAR(camera.focalLength(), half * 114.57701, 1e-6);
    const double distance = float3::length(camera.target() - camera.position());
    EXPECT_NEAR(distance * half / camera.focalLength(), (half / 0.05) / 2 * 4, 1e-4);

    // A vertical camera keeps its forward axis level in z.
    settings.zoom = 1;
    settings.transform = math::Mat4(1, 0, 0, 0, 0, 0.8, 0.6, 0, 0, -0.6, 0.8, 0, 0, 0, 0, 1);
    setUp(Projection::vertical);
    EXPECT_NEAR(camera.direction().z, 0, 1e-7);
}

TEST_F(ThinLens, Navigation) {
    setUp();
    camera.dolly(1);
    EXPECT_NEAR(float3::length(camera.position() - float3(1, 2, 4)), 0, 1e-6);
    EXPECT_NEAR(float3::length(camera.target() - float3(1, 2, 8)), 0, 1e-6);
    // Yaw turns about the world's y axis and keeps the position.
    camera.yaw(M_PI / 2);
    EXPECT_NEAR(float3::length(camera.direction() - float3(1, 0, 0)), 0, 1e-6);
    EXPECT_NEAR(float3::length(camera.position() - float3(1, 2, 4)), 0, 1e-6);
    EXPECT_NEAR(float3::length(camera.target() - float3(5, 2, 4)), 0, 1e-5);
    camera.pitch(0.4);
    EXPECT_NEAR(float3::length(camera.target() - camera.position()), 4, 1e-5);
    EXPECT_NEAR(std::fabs(camera.direction().y), std::sin(0.4), 1e-6);
    camera.orbitHorizontal(M_PI);
    EXPECT_NEAR(float3::length(camera.position() - float3(-1, 2, -4)), 0, 1e-5);
    camera.truck(float2(0.5f, 0));
    EXPECT_NEAR(float3::length(camera.target() - camera.position()), 4, 1e-5);
    const float3 before = camera.position();
    camera.orbitVertical(0.2);
    EXPECT_NEAR(float3::length(camera.position()), float3::length(before), 1e-5);
}

// The turns against numpy's Rodrigues rotation, and the moves that must leave the frame alone.
TEST_F(ThinLens, NavigationTurnsAreRotationsAndNullMovesChangeNothing) {
    setUp();
    camera.pitch(0.3);  // off the horizontal, so that yaw moves every axis
    const auto frameOf = [this] {
        const CameraFrame& f = camera.cameraFrame();
        return std::vector<float>{f.forward.x, f.forward.y,  f.forward.z,  f.right.x,
                                  f.right.y,   f.right.z,    f.up.x,       f.up.y,
                                  f.up.z,      f.position.x, f.position.y, f.position.z};
    };
    const auto near = [](const std::vector<float>& a, const std::vector<float>& b, float tol) {
        for (size_t i = 0; i < a.size(); ++i)
            if (!(std::fabs(a[i] - b[i]) <= tol)) return false;
        return true;
    };
    const qm::testing::TempFolder dir;
    const std::string path = dir / "turns.bin";
    qm::testing::BinaryWriter rows(path);
    for (const double angle : {0.7, -2.1, M_PI}) {
        for (const float kind : {0.0f, 1.0f}) {
            const std::vector<float> before = frameOf();
            kind == 0 ? camera.yaw(angle) : camera.orbitHorizontal(angle);
            const std::vector<float> after = frameOf();
            rows.put(kind).put(float(angle)).put(before.data(), 12).put(after.data(), 12);
            for (int axis = 0; axis < 3; ++axis)
                EXPECT_NEAR(std::hypot(after[3 * axis], after[3 * axis + 1], after[3 * axis + 2]),
                            1.0, 1e-6);
        }
    }
    ASSERT_TRUE(rows.close());
    EXPECT_EQ(runOracle(VESSA_CAMERA_TESTDATA, "camera_oracle.py", "navigation " + path), 0);

    const std::vector<float> start = frameOf();
    camera.pitch(0.9);
    camera.pitch(-0.9);
    EXPECT_TRUE(near(frameOf(), start, 1e-6f));
    camera.orbitHorizontal(2 * M_PI);
    EXPECT_TRUE(near(frameOf(), start, 1e-5f));
    const std::vector<float> turned = frameOf();
    camera.dolly(0);
    camera.truck(float2(0, 0));
    EXPECT_EQ(frameOf(), turned);
}

// A camera at the origin has nothing to orbit about: an orbit only turns it.
TEST_F(ThinLens, AnOrbitAtTheOriginOnlyTurns) {
    settings.transform = math::Mat4::translation(0, 0, 0);
    setUp();
    const float3 forward = camera.direction();
    camera.orbitHorizontal(0.8);
    camera.orbitVertical(-0.4);
    EXPECT_EQ(camera.position(), float3(0, 0, 0));
    EXPECT_GT(float3::length(camera.direction() - forward), 0.1f);
}

TEST_F(ThinLens, UpdateWithoutACameraLeavesTheCameraInvalid) {
    EXPECT_FALSE(camera.update(vessa_sdk::Path(), false, false));
    EXPECT_FALSE(camera.valid());
}

// The camera read from its nodes through the library's sensor update: a 50 mm lens at f/2
// focused 4 m away on a 36 x 24 mm sensor read into 300 x 200 pixels, at (1, 2, 3) looking
// along +z.
class ThinLensNodes : public testing::CameraScene {
protected:
    void SetUp() override {
        CameraScene::SetUp();
        holder.input("steps")[uint64(0)]["xform"] = math::Mat4::translation(1, 2, 3);
        lens.input("steps")[uint64(0)]["focalLen"] = 50.0;
        lens.input("steps")[uint64(0)]["focusDist"] = 4.0;
        lens.input("steps")[uint64(0)]["fStop"] = 2.0;
        camera.input("resolution") = math::Vec2d(kWidth, kHeight);
        sensor.input("size") = math::Vec2d(36, 24);
    }
    CameraThinLens lensCamera;
};

TEST_F(ThinLensNodes, UpdatesFromItsNodes) {
    ASSERT_TRUE(lensCamera.update(path(), false, false));
    ASSERT_TRUE(lensCamera.valid());
    EXPECT_EQ(lensCamera.resolution(), math::Vec2u(kWidth, kHeight));
    EXPECT_FLOAT_EQ(lensCamera.sensorSize().x, kW);
    EXPECT_FLOAT_EQ(lensCamera.sensorSize().y, kH);
    EXPECT_FLOAT_EQ(lensCamera.fStop(), 2);
    EXPECT_NEAR(lensCamera.focalLength(), 0.05, 1e-7);
    EXPECT_NEAR(float3::length(lensCamera.position() - float3(1, 2, 3)), 0, 1e-6);
    EXPECT_NEAR(float3::length(lensCamera.target() - float3(1, 2, 7)), 0, 1e-5);
    // The focus point projects onto the raster centre, inside the rendered region.
    double distance = 0;
    float2 raster;
    ASSERT_TRUE(lensCamera.projectToRasterFromEye(distance, raster, double3(1, 2, 7)));
    EXPECT_NEAR(raster.x, kWidth / 2.0, 1e-3);
    EXPECT_NEAR(raster.y, kHeight / 2.0, 1e-3);
    EXPECT_EQ(lensCamera.renderRegion().size, math::Vec2u(kWidth, kHeight));
    ASSERT_NE(lensCamera.sensor().activeTonemapper, nullptr);

    // A true parallel camera's zoom shrinks the film; a perspective camera's does not.
    camera.input("zoom") = 2.0;
    ASSERT_TRUE(lensCamera.update(path(), false, false));
    EXPECT_FLOAT_EQ(lensCamera.sensorSize().x, kW);
    camera.input("projection") = "parallel";
    ASSERT_TRUE(lensCamera.update(path(), false, false));
    EXPECT_TRUE(lensCamera.parallel());
    EXPECT_FLOAT_EQ(lensCamera.sensorSize().x, kW / 2);
    // Without a main solver the parallel camera is a long lens far away, its film not zoomed.
    ASSERT_TRUE(lensCamera.update(path(), false, true));
    EXPECT_FALSE(lensCamera.parallel());
    EXPECT_FLOAT_EQ(lensCamera.sensorSize().x, kW);
}

}  // namespace
}  // namespace qm::vessa
