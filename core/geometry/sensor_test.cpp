#include "core/geometry/sensor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "core/geometry/sensor_updater.h"
#include "corelib/test_support.h"

namespace qm::vessa {
namespace {

// Both directions follow the cameras' raster-to-sensor mapping (the film x axis mirrored) and
// answer the same inside test of the render region.
TEST(Sensor, FilmAndRasterMapBothWaysWithOneInsideTest) {
    Sensor sensor;
    sensor.filmSize = float2(0.036f, 0.024f);
    sensor.shift = float2(0.002f, -0.001f);
    sensor.resolution = math::Vec2u(300, 200);
    sensor.mapRaster();
    sensor.renderWholeRaster();
    struct Case {
        float x, y;
        bool inside;
    };
    const Case cases[] = {{0, 0, true},        {150, 100, true},   {299.5f, 199.5f, true},
                          {300.5f, 10, false}, {10, -0.5f, false}, {-1, 50, false},
                          {300, 199, false},   {299, 200, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << ", " << c.y);
        const float2 film((0.5f - c.x / 300) * 0.036f - 0.002f,
                          (c.y / 200 - 0.5f) * 0.024f + 0.001f);
        float2 raster;
        EXPECT_EQ(sensor.filmToRaster(raster, film), c.inside);
        EXPECT_NEAR(raster.x, c.x, 1e-3);
        EXPECT_NEAR(raster.y, c.y, 1e-3);
        float2 back(-7, -7);
        EXPECT_EQ(sensor.rasterToFilm(back, float2(c.x, c.y)), c.inside);
        EXPECT_NEAR(back.x, film.x, 1e-7);
        EXPECT_NEAR(back.y, film.y, 1e-7);
    }
    // Narrower film bounds keep the mapping and narrow the inside test.
    sensor.filmBounds.x0 = 100;
    sensor.filmBounds.x1 = 200;
    float2 raster, film;
    EXPECT_FALSE(sensor.filmToRaster(raster, float2(0.01f, 0)));
    EXPECT_TRUE(sensor.filmToRaster(raster, float2(-0.002f, 0)));
    EXPECT_FALSE(sensor.rasterToFilm(film, float2(99.5f, 50)));
    EXPECT_NEAR(film.x, (0.5f - 99.5f / 300) * 0.036f - 0.002f, 1e-7);
    EXPECT_TRUE(sensor.rasterToFilm(film, float2(100, 50)));
    EXPECT_FALSE(sensor.rasterToFilm(film, float2(200, 50)));
}

// Without an updater (the library registers its own; an empty registration hides it) the update
// fails with the message and keeps the fields.
TEST(Sensor, UpdateFailsWithoutTheImagePipeline) {
    const ScopedSensorUpdater none{SensorUpdater()};
    Sensor sensor;
    sensor.resolution.x = 7;
    bool updated = true;
    const std::string log = qm::testing::consoleOutputOf(
        [&] { updated = sensor.update(vessa_sdk::Node(), false, false); });
    EXPECT_FALSE(updated);
    EXPECT_NE(log.find("The camera sensor is not available in this build."), std::string::npos)
        << log;
    EXPECT_EQ(sensor.resolution.x, 7u);
    const std::string toneLog =
        qm::testing::consoleOutputOf([&] { sensor.readTonemapping(vessa_sdk::Node()); });
    EXPECT_NE(toneLog.find("The camera sensor is not available in this build."), std::string::npos)
        << toneLog;
}

// A registered updater receives the sensor and the flags and decides the answer; the earlier
// (here: none) is back once its registration ends.
TEST(Sensor, UpdateGoesThroughTheRegisteredUpdater) {
    const ScopedSensorUpdater none{SensorUpdater()};
    Sensor sensor;
    std::vector<std::string> calls;
    {
        SensorUpdater updater;
        updater.update = [&](Sensor& target, vessa_sdk::Node, bool interactive, bool parallel) {
            calls.push_back(std::string("update ") + (interactive ? "i" : "-") +
                            (parallel ? "p" : "-"));
            target.resolution.x = 64;
            return !parallel;
        };
        updater.readTonemapping = [&](Sensor& target, vessa_sdk::Node) {
            calls.push_back(&target == &sensor ? "tone" : "tone on another sensor");
        };
        const ScopedSensorUpdater registered(updater);
        EXPECT_TRUE(sensor.update(vessa_sdk::Node(), true, false));
        EXPECT_FALSE(sensor.update(vessa_sdk::Node(), false, true));
        sensor.readTonemapping(vessa_sdk::Node());
    }
    EXPECT_EQ(calls, (std::vector<std::string>{"update i-", "update -p", "tone"}));
    EXPECT_EQ(sensor.resolution.x, 64u);
    std::string log = qm::testing::consoleOutputOf(
        [&] { EXPECT_FALSE(sensor.update(vessa_sdk::Node(), false, false)); });
    EXPECT_NE(log.find("not available in this build"), std::string::npos) << log;
}

TEST(Sensor, InsideConvexPolygon) {
    Vector<float2> square;
    ASSERT_TRUE(square.create(4));
    square[0] = float2(0, 0);
    square[1] = float2(1, 0);
    square[2] = float2(1, 1);
    square[3] = float2(0, 1);
    EXPECT_TRUE(insideConvexPolygon(float2(0.5f, 0.5f), square));
    EXPECT_FALSE(insideConvexPolygon(float2(1.5f, 0.5f), square));
    EXPECT_FALSE(insideConvexPolygon(float2(1, 0.5f), square));  // on an edge
    EXPECT_FALSE(insideConvexPolygon(float2(0.5f, std::nanf("")), square));
    // Clockwise vertices bound the same square.
    std::swap(square[1], square[3]);
    EXPECT_TRUE(insideConvexPolygon(float2(0.25f, 0.75f), square));
    EXPECT_TRUE(insideConvexPolygon(float2(5, 5), Vector<float2>()));
}

}  // namespace
}  // namespace qm::vessa
