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

// The edge tests of a square and of a hexagon (edges along and across the axes), either way
// round: a point on an edge is inside, one that is not a number is outside.
TEST(Sensor, InsideConvexPolygon) {
    Vector<float2> square, hexagon;
    ASSERT_TRUE(square.create(4));
    square[0] = float2(0, 0);
    square[1] = float2(1, 0);
    square[2] = float2(1, 1);
    square[3] = float2(0, 1);
    ASSERT_TRUE(hexagon.create(6));
    for (int i = 0; i < 6; ++i)
        hexagon[i] = float2(float(std::cos(i * M_PI / 3)), float(std::sin(i * M_PI / 3)));
    struct Case {
        const Vector<float2>* outline;
        float2 point;
        bool inside;
    };
    const float nan = std::nanf("");
    const Case cases[] = {
        {&square, float2(0.5f, 0.5f), true},     {&square, float2(1.5f, 0.5f), false},
        {&square, float2(1, 0.5f), true},        {&square, float2(0.5f, 0), true},
        {&square, float2(0, 0), true},           {&square, float2(0.5f, -1e-6f), false},
        {&square, float2(-0.5f, 0.5f), false},   {&square, float2(0.5f, 1.5f), false},
        {&square, float2(0.5f, nan), false},     {&square, float2(INFINITY, 0.5f), false},
        {&hexagon, float2(0, 0), true},          {&hexagon, float2(0, 0.86f), true},
        {&hexagon, float2(0, 0.87f), false},     {&hexagon, float2(0.99f, 0), true},
        {&hexagon, float2(1.01f, 0), false},     {&hexagon, float2(-0.7f, -0.5f), true},
        {&hexagon, float2(-0.8f, -0.5f), false},
    };
    for (bool reversed : {false, true}) {
        if (reversed) {
            std::swap(square[1], square[3]);
            std::swap(hexagon[1], hexagon[5]);
            std::swap(hexagon[2], hexagon[4]);
        }
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message()
                         << c.point.x << ", " << c.point.y << " reversed " << reversed);
            EXPECT_EQ(insideConvexPolygon(c.point, *c.outline), c.inside);
        }
    }
    // An empty outline bounds nothing: every point is inside it.
    EXPECT_TRUE(insideConvexPolygon(float2(5, 5), Vector<float2>()));
    EXPECT_TRUE(insideConvexPolygon(float2(nan, 5), Vector<float2>()));
}

}  // namespace
}  // namespace qm::vessa
