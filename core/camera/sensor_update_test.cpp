// The library's sensor update on camera, lens, sensor and region nodes made through the public
// SDK: sizes, film fit, zoom, the three kinds of region, shift, exposure and the clamps of values
// a scene file may hold.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "core/geometry/sensor.h"
#include "core/image/exposure.h"
#include "core/image/tonemapper_set.h"
#include "core/testing/camera_scene_test_support.h"
#include "corelib/test_support.h"

namespace qm::vessa {
namespace {

// Fixture around one Sensor and the scene nodes it reads. The film is kept between the updates of
// a test, and so are the node inputs, so a later step sees what an earlier one set. With 200 x 100
// pixels on a 36 x 24 sensor, the horizontal fit gives a film of 0.036 by 0.018 metres.
class SensorUpdate : public testing::CameraScene {
protected:
    // The base class sets up first; the two values written after it are the starting point that
    // the numbers in the tests rest on.
    void SetUp() override {
        CameraScene::SetUp();
        camera.input("resolution") = math::Vec2d(200, 100);
        sensor.input("size") = math::Vec2d(36, 24);
    }
    // Returns what Sensor::update returned and leaves the console output of that one call in
    // `log`, replacing the text of the call before. `parallel` decides whether the camera's zoom
    // counts.
    bool update(bool interactive = false, bool parallel = false) {
        bool updated = false;
        log = qm::testing::consoleOutputOf(
            [&] { updated = film.update(camera, interactive, parallel); });
        return updated;
    }
    // Not reset between updates, which lets a test check that a refused update left the earlier
    // values in place.
    Sensor film;
    std::string log;
};

// Exact comparison suits these edges, as they are whole pixel numbers. The second corner is origin
// plus size, one past the last pixel: 100 x 50 at (10, 20) ends at (110, 70).
void expectBounds(const RasterBounds& bounds, float x0, float y0, float x1, float y1) {
    EXPECT_EQ(bounds.x0, x0);
    EXPECT_EQ(bounds.y0, y0);
    EXPECT_EQ(bounds.x1, x1);
    EXPECT_EQ(bounds.y1, y1);
}

TEST_F(SensorUpdate, FilmFittedToTheResolution) {
    camera.input("resolution") = math::Vec2d(1920, 1080);
    ASSERT_TRUE(update());
    // The node holds millimetres and the film metres, so 36 becomes 0.036.
    EXPECT_FLOAT_EQ(film.sensorSize.x, 0.036f);
    EXPECT_FLOAT_EQ(film.sensorSize.y, 0.024f);
    EXPECT_FLOAT_EQ(film.filmSize.x, 0.036f);
    // The horizontal fit keeps the width and takes the height from the image's aspect: 0.036 *
    // 1080 / 1920 = 0.02025, whatever the sensor's own height of 0.024.
    EXPECT_FLOAT_EQ(film.filmSize.y, 0.02025f);
    // 1920 / 0.036 and 1080 / 0.02025 both give 53333.3, so a pixel is square on the film.
    EXPECT_NEAR(film.pixelsPerMetre.x, 53333.3f, 0.05f);
    EXPECT_NEAR(film.pixelsPerMetre.y, 53333.3f, 0.05f);
    EXPECT_EQ(film.resolution, math::Vec2u(1920, 1080));
    EXPECT_EQ(film.rasterCentre, float2(960, 540));
    EXPECT_EQ(film.regionOrigin, math::Vec2i(0, 0));
    EXPECT_EQ(film.regionSize, math::Vec2u(1920, 1080));
    expectBounds(film.filmBounds, 0, 0, 1920, 1080);
    EXPECT_EQ(film.regionArea, 1);
    EXPECT_EQ(film.blowUpScale, 1);
    EXPECT_EQ(film.filmFit, vessa_sdk::FilmFit_Horizontal);
    EXPECT_EQ(log, "");

    // The vertical fit keeps the height; pixels twice as wide halve the film's height.
    sensor.input("filmFit") = "vertical";
    ASSERT_TRUE(update());
    EXPECT_FLOAT_EQ(film.filmSize.y, 0.024f);
    EXPECT_FLOAT_EQ(film.filmSize.x, 0.024f * 1920 / 1080);
    // The fit has to be put back first, since the vertical one set above would still hold and keep
    // the height at 0.024.
    sensor.input("filmFit") = "horizontal";
    sensor.input("pixelAspect") = 2.0;
    ASSERT_TRUE(update());
    EXPECT_FLOAT_EQ(film.filmSize.y, 0.02025f / 2);
}

// Only a true parallel camera lets its zoom shrink the film; interactive renders scale the
// resolution by the settings' "iprScale".
TEST_F(SensorUpdate, ZoomOfAParallelCameraAndTheInteractiveScale) {
    camera.input("zoom") = 4.0;
    ASSERT_TRUE(update(false, false));
    EXPECT_FLOAT_EQ(film.sensorSize.x, 0.036f);
    ASSERT_TRUE(update(false, true));
    // The zoom divides both sides: 0.036 / 4 = 0.009 and 0.024 / 4 = 0.006.
    EXPECT_FLOAT_EQ(film.sensorSize.x, 0.009f);
    EXPECT_FLOAT_EQ(film.sensorSize.y, 0.006f);
    // The scale is a percentage: 50 turns 200 x 100 into 100 x 50. It stays set for the last
    // update, which ignores it because that one is not interactive.
    settings.input("iprScale") = 50.0;
    ASSERT_TRUE(update(true, false));
    EXPECT_EQ(film.resolution, math::Vec2u(100, 50));
    ASSERT_TRUE(update(false, false));
    EXPECT_EQ(film.resolution, math::Vec2u(200, 100));
}

TEST_F(SensorUpdate, PlainRegionRendersOnlyItsPixels) {
    region({100, 50}, {10, 20});
    ASSERT_TRUE(update());
    // The share of the image that is rendered: 100 * 50 of 200 * 100 pixels.
    EXPECT_FLOAT_EQ(film.regionArea, 0.25f);
    EXPECT_EQ(film.regionOrigin, math::Vec2i(10, 20));
    EXPECT_EQ(film.regionSize, math::Vec2u(100, 50));
    expectBounds(film.filmBounds, 10, 20, 110, 70);
    // The film point of raster x = 110 lies just outside; x = 109.5 inside.
    const float2 centre(-film.shift.x, -film.shift.y);
    // Film x runs against raster x, hence centre minus pixel: at 200 / 0.036 = 5555.6 pixels per
    // metre, raster x = 110 lies at (100 - 110) / 5555.6 = -0.0018.
    const auto filmX = [&](float px) { return (film.rasterCentre.x - px) / film.pixelsPerMetre.x; };
    float2 raster;
    // The result tells whether the point falls inside the film bounds. The raster position is
    // written even when it does not, which the next check relies on.
    EXPECT_FALSE(film.filmToRaster(raster, float2(centre.x + filmX(110), 0)));
    EXPECT_NEAR(raster.x, 110, 1e-3);
    EXPECT_TRUE(film.filmToRaster(raster, float2(centre.x + filmX(109.5f), 0)));
    // The film itself is that of the whole image.
    EXPECT_FLOAT_EQ(film.filmSize.x, 0.036f);
    EXPECT_EQ(film.blowUpScale, 1);
}

// A plain region is cut to the image, and the whole image is rendered when nothing is left: 100
// columns from -60 leave 0 to 40. A blow-up takes U from the cut region too: 50 x 50 at y = 75
// keeps 25 rows, so U is max(50 / 200, 25 / 100) = 0.25 and the scale 4. A region that only
// touches an edge counts as outside and gives scale 1.
TEST_F(SensorUpdate, RegionsClippedOrOutsideTheImage) {
    const struct {
        const char* what;
        math::Vec2d size, offset;
        bool blowUp;
        math::Vec2i origin;
        math::Vec2u rendered;
        float scale;  // the blow-up factor 1 / U
    } rows[] = {
        {"plain, past the right edge", {100, 50}, {150, 10}, false, {150, 10}, {50, 50}, 1},
        {"plain, left of the image", {100, 50}, {-60, 10}, false, {0, 10}, {40, 50}, 1},
        {"plain, outside", {100, 50}, {250, 10}, false, {0, 0}, {200, 100}, 1},
        {"plain, no area", {0, 50}, {10, 10}, false, {0, 0}, {200, 100}, 1},
        {"blow-up, left of the image", {100, 50}, {-50, 0}, true, {0, 0}, {200, 100}, 2},
        {"blow-up, past the bottom", {50, 50}, {0, 75}, true, {0, 0}, {200, 100}, 4},
        {"blow-up, wholly left", {100, 50}, {-100, 0}, true, {0, 0}, {200, 100}, 1},
        {"blow-up, below", {100, 50}, {0, 100}, true, {0, 0}, {200, 100}, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        region(row.size, row.offset, row.blowUp);
        ASSERT_TRUE(update());
        EXPECT_EQ(film.regionOrigin, row.origin);
        EXPECT_EQ(film.regionSize, row.rendered);
        EXPECT_FLOAT_EQ(film.blowUpScale, row.scale);
    }
}

// A blow-up region fills the output: the region's centre lands on the raster centre and the
// region is enlarged by 1 / U about it, U the larger of its fractions of the image; the whole
// raster is rendered.
TEST_F(SensorUpdate, BlowUpRegionFillsTheImage) {
    // A shift on both axes makes the mapping below fail if the enlargement is centred without
    // regard to it.
    lens.input("shift") = math::Vec2d(10, -20);
    ASSERT_TRUE(update());
    // Stands for the unenlarged image: it turns a raster point of the full picture into the film
    // point that the blown-up film must then map to its new place.
    Sensor whole;
    const auto filmPointOf = [&](float2 raster) {
        float2 point;
        whole.rasterToFilm(point, raster);
        return point;
    };
    // Copied while no region is set, because a blow-up update shrinks the film's sizes. The fields
    // are filled in before mapRaster, which builds the mapping from them.
    whole.resolution = film.resolution;
    whole.filmSize = film.filmSize;
    whole.shift = film.shift;
    whole.mapRaster();
    whole.renderWholeRaster();

    // In the last row the fractions differ: 50 / 200 = 0.25 against 20 / 100 = 0.2. The larger one
    // wins, so the width fills the output and the height does not.
    const struct {
        math::Vec2d size, offset;
        float u;
    } rows[] = {
        {{100, 50}, {50, 25}, 0.5f}, {{100, 50}, {0, 0}, 0.5f}, {{50, 20}, {120, 70}, 0.25f}};
    for (const auto& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.offset.x << ", " << row.offset.y);
        region(row.size, row.offset, true);
        ASSERT_TRUE(update());
        EXPECT_FLOAT_EQ(film.blowUpScale, 1 / row.u);
        EXPECT_FLOAT_EQ(film.sensorSize.x, 0.036f * row.u);
        EXPECT_FLOAT_EQ(film.sensorSize.y, 0.024f * row.u);
        EXPECT_EQ(film.regionSize, math::Vec2u(200, 100));
        expectBounds(film.filmBounds, 0, 0, 200, 100);
        EXPECT_EQ(film.regionArea, 1);
        const float2 centre(float(row.offset.x + row.size.x / 2),
                            float(row.offset.y + row.size.y / 2));
        // A corner, the middle and a point off both axes. For the first row the corner (50, 25)
        // goes to 100 + (50 - 100) / 0.5 = 0 and 50 + (25 - 50) / 0.5 = 0, the corner of the
        // output.
        for (const float2 local : {float2(0, 0), float2(0.5f, 0.5f), float2(0.25f, 0.75f)}) {
            const float2 source(float(row.offset.x + local.x * row.size.x),
                                float(row.offset.y + local.y * row.size.y));
            float2 raster;
            // Only the position is checked here: a region's corner can land right on the raster's
            // edge, where rounding decides whether it counts as inside.
            film.filmToRaster(raster, filmPointOf(source));
            EXPECT_NEAR(raster.x, 100 + (source.x - centre.x) / row.u, 2e-3f);
            EXPECT_NEAR(raster.y, 50 + (source.y - centre.y) / row.u, 2e-3f);
        }
    }
}

// A restricted blow-up renders only the centred part of the output that keeps the region's
// aspect.
TEST_F(SensorUpdate, RestrictedBlowUpKeepsTheRegionsAspect) {
    // The rendered part is the region's size divided by U, centred in the output. 100 x 25 has U =
    // 0.5, giving 200 x 50 with (100 - 50) / 2 = 25 free rows above; 30 x 50 also has U = 0.5,
    // giving 60 x 100 from column 70. A region with the image's own aspect fills it.
    const struct {
        math::Vec2d size, offset;
        math::Vec2i origin;
        math::Vec2u rendered;
    } rows[] = {{{100, 25}, {50, 40}, {0, 25}, {200, 50}},
                {{30, 50}, {20, 20}, {70, 0}, {60, 100}},
                {{50, 25}, {0, 0}, {0, 0}, {200, 100}}};
    for (const auto& row : rows) {
        region(row.size, row.offset, true, true);
        ASSERT_TRUE(update());
        EXPECT_EQ(film.regionOrigin, row.origin) << row.size.x;
        EXPECT_EQ(film.regionSize, row.rendered) << row.size.x;
        // The film bounds stay those of the full raster; the restriction shows only in the
        // region's origin and size.
        expectBounds(film.filmBounds, 0, 0, 200, 100);
    }
    // Restricted means nothing without blow-up.
    region({100, 25}, {50, 40}, false, true);
    ASSERT_TRUE(update());
    EXPECT_EQ(film.regionSize, math::Vec2u(100, 25));
}

TEST_F(SensorUpdate, ShiftMovesTheFilmAndItsCentreMapsToTheRasterCentre) {
    lens.input("shift") = math::Vec2d(10, -20);
    ASSERT_TRUE(update());
    // The lens holds the shift as a percentage of the film, per axis: 10 becomes 0.1 of the width,
    // -20 becomes -0.2 of the height.
    EXPECT_FLOAT_EQ(film.shift.x, 0.1f * film.filmSize.x);
    EXPECT_FLOAT_EQ(film.shift.y, -0.2f * film.filmSize.y);
    float2 raster;
    EXPECT_TRUE(film.filmToRaster(raster, float2(-film.shift.x, -film.shift.y)));
    EXPECT_NEAR(raster.x, 100, 1e-4f);
    EXPECT_NEAR(raster.y, 50, 1e-4f);
}

// Values a scene file may hold past the definitions' ranges are clamped, and the exposure
// follows the mode; none of them fails the update.
TEST_F(SensorUpdate, ClampsAndExposure) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Writes through the implementation object, since these values lie outside what the input's
    // definition allows.
    const auto setReal = [](vessa_sdk::Input input, double value) { input.impl()->setReal(value); };
    // In manual mode the sensor's own iso is used, which the "manual iso" row needs; a later row
    // switches to "both".
    camera.input("exposureMode") = "manual";
    // The order of the rows matters, as nothing is undone between them. The "fStop 0" row, for
    // one, needs the mode set by the row before it.
    const struct {
        const char* what;
        std::function<void()> change;
        std::function<void(const Sensor&)> check;
    } rows[] = {
        {"sharpness 150", [&] { setReal(sensor.input("sharpness"), 150); },
         [](const Sensor& s) { EXPECT_EQ(s.sharpness, 100); }},
        {"sharpness -3", [&] { setReal(sensor.input("sharpness"), -3); },
         [](const Sensor& s) { EXPECT_EQ(s.sharpness, 0); }},
        {"sharpness NaN", [&] { setReal(sensor.input("sharpness"), nan); },
         [](const Sensor& s) { EXPECT_EQ(s.sharpness, 0); }},
        {"pixel aspect 0", [&] { setReal(sensor.input("pixelAspect"), 0); },
         [](const Sensor& s) { EXPECT_EQ(s.pixelAspect, 0.001f); }},
        {"pixel aspect NaN", [&] { setReal(sensor.input("pixelAspect"), nan); },
         [](const Sensor& s) { EXPECT_EQ(s.pixelAspect, 0.001f); }},
        {"pixel aspect 50", [&] { setReal(sensor.input("pixelAspect"), 50); },
         [](const Sensor& s) { EXPECT_EQ(s.pixelAspect, 10); }},
        {"tiny sensor", [&] { sensor.input("size").impl()->setVec2(math::Vec2d(0.001, -0.002)); },
         [](const Sensor& s) {
             // 0.001 would be 1e-6 metres and -0.002 is negative; both are raised to the floor of
             // 1e-5 metres.
             EXPECT_FLOAT_EQ(s.sensorSize.x, 1e-5f);
             EXPECT_FLOAT_EQ(s.sensorSize.y, 1e-5f);
         }},
        {"manual iso", [&] { sensor.input("iso") = 400.0; },
         [](const Sensor& s) { EXPECT_EQ(s.iso, 400); }},
        {"shift NaN", [&] { lens.input("shift").impl()->setVec2(math::Vec2d(nan, 10)); },
         [](const Sensor& s) {
             // The axes are treated apart: the NaN one becomes 0 while the other keeps its 10
             // percent.
             EXPECT_EQ(s.shift.x, 0);
             EXPECT_FLOAT_EQ(s.shift.y, 0.1f * s.filmSize.y);
         }},
        {"iso from the exposure", [&] { camera.input("exposureMode") = "both"; },
         [](const Sensor& s) { EXPECT_NEAR(s.iso, 100, 0.01); }},
        {"fStop 0 counts as 0.01", [&] { setReal(lens.input("steps")[uint64(0)]["fStop"], 0); },
         [](const Sensor& s) { EXPECT_FLOAT_EQ(s.iso, float(isoFromEv(522.45, 0.01, 14))); }},
        {"ev NaN", [&] { setReal(camera.input("ev"), nan); },
         [](const Sensor& s) { EXPECT_EQ(s.iso, 100); }},
        {"shift past single precision on a huge film",
         [&] {
             // 3e38 still fits single precision and is 3e35 in metres, but a shift of 1e28 film
             // widths does not, so x falls back to 0. The film's height of 1.5e35 leaves y finite.
             sensor.input("size").impl()->setVec2(math::Vec2d(3e38, 24));
             lens.input("shift").impl()->setVec2(math::Vec2d(1e30, 10));
         },
         [](const Sensor& s) {
             EXPECT_EQ(s.shift.x, 0);
             EXPECT_FLOAT_EQ(s.shift.y, 0.1f * s.filmSize.y);
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        row.change();
        ASSERT_TRUE(update());
        row.check(film);
        // Clamping is silent: no row may write to the console.
        EXPECT_EQ(log, "");
    }
}

// A size or resolution that is not a number, or a film that single precision cannot hold,
// leaves the sensor as it was, with one error naming the camera; without a camera node there is
// nothing to read.
TEST_F(SensorUpdate, NonFiniteSizeOrResolutionLeavesTheSensor) {
    // A good update first, so that there are known values for the refused ones to leave alone.
    ASSERT_TRUE(update());
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    vessa_sdk::Input size = sensor.input("size"), resolution = camera.input("resolution");
    // The fitted row has sides that fit on their own: 3e35 is 3e32 metres high. The vertical fit
    // then makes the width 3e32 * 1e8 / 32 = 9.4e38, past the largest float of about 3.4e38.
    const struct {
        const char* what;
        math::Vec2d size, resolution;
        const char* fit = "horizontal";
    } rows[] = {{"size NaN", {nan, 24}, {200, 100}},
                {"size infinite", {36, inf}, {200, 100}},
                {"size beyond single precision", {1e300, 24}, {200, 100}},
                {"film fitted beyond single precision", {36, 3e35}, {1e8, 32}, "vertical"},
                {"resolution NaN", {36, 24}, {200, nan}},
                {"resolution infinite", {36, 24}, {-inf, 100}}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // Size, resolution and fit are written anew for each row, so that a row fails by its own
        // values and not by those left from the one before.
        size.impl()->setVec2(row.size);
        resolution.impl()->setVec2(row.resolution);
        sensor.input("filmFit") = row.fit;
        EXPECT_FALSE(update());
        EXPECT_NE(log.find("Cannot update the sensor of camera 'Cam1': its sensor size or "
                           "resolution is not finite."),
                  std::string::npos)
            << log;
        // Still the values of the first update.
        EXPECT_EQ(film.resolution, math::Vec2u(200, 100));
        EXPECT_FLOAT_EQ(film.filmSize.x, 0.036f);
    }
    // A parallel camera's zoom divides the size: a tiny zoom can take it past single precision.
    size.impl()->setVec2(math::Vec2d(3e38, 24));
    resolution.impl()->setVec2(math::Vec2d(200, 100));
    camera.input("zoom").impl()->setReal(1e-9);
    // The zoom plays no part without the parallel flag, so this passes and leaves a width of 3e35.
    // With the flag, 3e35 / 1e-9 = 3e44 overflows, and the width must stay as it was.
    EXPECT_TRUE(update(false, false)) << log;
    EXPECT_FALSE(update(false, true));
    EXPECT_FLOAT_EQ(film.sensorSize.x, 3e35f);
    // Starts as true so that the false checked below can only come from the update. The fixture's
    // own update() is not used, as it passes the camera node.
    bool updated = true;
    log = qm::testing::consoleOutputOf(
        [&] { updated = film.update(vessa_sdk::Node(), false, false); });
    EXPECT_FALSE(updated);
    EXPECT_NE(log.find("Cannot update a camera sensor without its camera node."), std::string::npos)
        << log;
}

// Without a tonemapping node colours pass through; with one, the update chooses its operator.
TEST_F(SensorUpdate, ReadsTheToneMapper) {
    ASSERT_TRUE(update());
    ASSERT_NE(film.activeTonemapper, nullptr);
    // A component above 1 shows that the pass-through does not clip.
    const float3 xyz(0.2f, 3, 0.7f);
    EXPECT_EQ(film.activeTonemapper->apply(xyz), xyz);
    sensor.input("tonemapping") = sdk.createNode("aces");
    ASSERT_TRUE(update());
    // The active operator points into the film's own set, so comparing addresses is enough to tell
    // which one was chosen.
    EXPECT_EQ(film.activeTonemapper, &film.tonemappers->aces);
}

}  // namespace
}  // namespace qm::vessa
