#include "core/geometry/sensor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

namespace qm::vessa {
namespace {

TEST(Sensor, FilmToRasterInvertsTheCameraMapping) {
    Sensor sensor;
    sensor.filmSize = float2(0.036f, 0.024f);
    sensor.shift = float2(0.002f, -0.001f);
    sensor.width = 300;
    sensor.height = 200;
    sensor.mapFullRaster();
    struct Case {
        float x, y;
        bool inside;
    };
    const Case cases[] = {{0, 0, true},        {150, 100, true},   {299.5f, 199.5f, true},
                          {300.5f, 10, false}, {10, -0.5f, false}, {-1, 50, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << ", " << c.y);
        // The cameras' raster-to-sensor mapping: the film x axis is mirrored.
        const float2 film((0.5f - c.x / 300) * 0.036f - 0.002f,
                          (c.y / 200 - 0.5f) * 0.024f + 0.001f);
        float2 raster;
        EXPECT_EQ(sensor.filmToRaster(raster, film), c.inside);
        EXPECT_NEAR(raster.x, c.x, 1e-3);
        EXPECT_NEAR(raster.y, c.y, 1e-3);
    }
    // A region keeps the mapping and narrows the inside test.
    sensor.regionX0 = 100;
    sensor.regionX1 = 200;
    float2 raster;
    EXPECT_FALSE(sensor.filmToRaster(raster, float2(0.01f, 0)));
    EXPECT_TRUE(sensor.filmToRaster(raster, float2(-0.002f, 0)));
}

// The image pipeline is not part of this build: the update fails and keeps the fields.
TEST(Sensor, UpdateFailsWithoutTheImagePipeline) {
    Sensor sensor;
    sensor.width = 7;
    EXPECT_FALSE(sensor.update(vessa_sdk::Node(), false, false));
    EXPECT_EQ(sensor.width, 7u);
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
