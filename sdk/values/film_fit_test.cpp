/*
 * Tests the film fit against a second, separately written formula, and the region clipping against
 * a table of worked results. The random test feeds the same inputs to both formulas and compares
 * film and choice, while a fixed case settles the tie that random numbers would hardly ever hit.
 * The word tests cover reading, writing and the round trip between them.
 */
#include "sdk/api/film_fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace qm::vessa_sdk {
namespace {

// The whole trimmed text has to match: "fill screen" starts with a known word and still reads as
// horizontal.
TEST(FilmFit, ReadsTheWordsTrimmedAndIgnoringCase) {
    const struct {
        const char* text;
        FilmFit fit;
    } cases[] = {
        {" FILL ", FilmFit_Fill},           {"Overscan", FilmFit_Overscan},
        {"\tvertical\n", FilmFit_Vertical}, {"horizontal", FilmFit_Horizontal},
        {"", FilmFit_Horizontal},           {"   ", FilmFit_Horizontal},
        {"fit", FilmFit_Horizontal},        {"fill screen", FilmFit_Horizontal},
    };
    for (const auto& c : cases) EXPECT_EQ(filmFitFromString(c.text), c.fit) << '"' << c.text << '"';
}

// 7 and -1 lie on either side of the four named values, so both ends of the range check are
// covered.
TEST(FilmFit, WritesEachModeAndHorizontalForOtherValues) {
    const struct {
        int value;
        const char* text;
    } cases[] = {{0, "horizontal"}, {1, "vertical"},   {2, "fill"},
                 {3, "overscan"},   {7, "horizontal"}, {-1, "horizontal"}};
    for (const auto& c : cases)
        EXPECT_EQ(filmFitToString(static_cast<FilmFit>(c.value)), String(c.text)) << c.value;
}

// The round trip holds for the named values 0 to 3; a value such as 7 would come back as 0.
TEST(FilmFit, EveryWordReadsBackAsItsMode) {
    for (int value = 0; value < 4; ++value) {
        const auto fit = static_cast<FilmFit>(value);
        EXPECT_EQ(filmFitFromString(filmFitToString(fit)), fit);
    }
}

// The fit written out independently: the film keeps the sensor's width or its height, and for
// fill the smaller and for overscan the larger of the two films (fill horizontal and overscan
// vertical on equal areas).
struct ExpectedFit {
    math::Vec2d film;
    bool horizontal;
};

// Values that match none of the three tests, such as the 9 passed below, leave the choice at
// horizontal.
ExpectedFit expectedFit(FilmFit fit, math::Vec2d sensor, math::Vec2d resolution, double aspect) {
    const double p = std::max(aspect, 0.001);
    const double imageAspect = std::max(resolution.x / resolution.y, 0.001);
    // The kept side is copied straight from the sensor here, whereas the tested code divides and
    // multiplies it back. The last bits may therefore differ, and the comparison needs a
    // tolerance.
    const math::Vec2d keepWidth(sensor.x, sensor.x / imageAspect / p);
    const math::Vec2d keepHeight(sensor.y * imageAspect * p, sensor.y);
    const double widthArea = keepWidth.x * keepWidth.y, heightArea = keepHeight.x * keepHeight.y;
    bool horizontal = true;
    if (fit == FilmFit_Vertical) horizontal = false;
    if (fit == FilmFit_Fill) horizontal = widthArea <= heightArea;
    if (fit == FilmFit_Overscan) horizontal = heightArea < widthArea;
    return {horizontal ? keepWidth : keepHeight, horizontal};
}

TEST(FilmFit, FitsTheFilmToTheImageInEveryMode) {
    // The fixed seed repeats the same draws on each run, so a failure can be reproduced.
    std::mt19937 random(7);
    // The ranges stay above the 0.001 floors: the narrowest image is 16 / 8000 = 0.002 and the
    // smallest pixel aspect 0.2.
    std::uniform_real_distribution<double> sensorSide(1.0, 60.0), pixels(16.0, 8000.0),
        pixelAspect(0.2, 3.0);
    for (int i = 0; i < 2000; ++i) {
        const math::Vec2d sensor(sensorSide(random), sensorSide(random));
        const math::Vec2d resolution(pixels(random), pixels(random));
        const double aspect = pixelAspect(random);
        for (const FilmFit fit : {FilmFit_Horizontal, FilmFit_Vertical, FilmFit_Fill,
                                  FilmFit_Overscan, static_cast<FilmFit>(9)}) {
            const math::Vec2d film = fitFilmToResolution(fit, sensor, resolution, aspect);
            const ExpectedFit expected = expectedFit(fit, sensor, resolution, aspect);
            // The tolerance is relative: an expected side of 36 may be off by 3.6e-8.
            ASSERT_NEAR(film.x, expected.film.x, 1e-9 * expected.film.x) << fit;
            ASSERT_NEAR(film.y, expected.film.y, 1e-9 * expected.film.y) << fit;
            ASSERT_EQ(isFilmFitHorizontal(fit, sensor, resolution, aspect), expected.horizontal)
                << fit;
        }
    }
}

// A square sensor on a square image: both films have one area.
TEST(FilmFit, EqualAreasFillHorizontallyAndOverscanVertically) {
    // Each film comes out as 36 by 36 with area 1296, so the result rests on `<=` for fill against
    // `<` for overscan.
    const math::Vec2d sensor(36, 36), resolution(500, 500);
    EXPECT_TRUE(isFilmFitHorizontal(FilmFit_Fill, sensor, resolution, 1.0));
    EXPECT_FALSE(isFilmFitHorizontal(FilmFit_Overscan, sensor, resolution, 1.0));
    EXPECT_FALSE(isFilmFitHorizontal(FilmFit_Vertical, sensor, resolution, 1.0));
    EXPECT_TRUE(isFilmFitHorizontal(FilmFit_Horizontal, sensor, resolution, 1.0));
}

// The rows pass through the floating-point overload, so they check conversion and clipping
// together. Halves round away from zero: 10.5 by 9.5 at (0.5, -0.5) becomes 11 by 10 at (1, -1),
// and the row above the image then cuts the height to 9.
TEST(RenderRegion, IsClippedToTheImage) {
    // NaN is expected to act as 0: as a size it empties the region, as an offset it means the
    // image's corner, and as a resolution it leaves no image to render.
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    const struct {
        math::Vec2d size, offset, resolution;
        int width, height, left, top;
    } rows[] = {
        {{100, 100}, {-20, 10}, {50, 200}, 50, 100, 0, 10},
        {{10, 10}, {600, 20}, {500, 500}, 0, 0, 500, 20},
        {{10, 10}, {5, 5}, {500, 500}, 10, 10, 5, 5},
        {{10, 10}, {-10, 0}, {500, 500}, 0, 0, 0, 0},
        {{0, 10}, {5, 5}, {500, 500}, 0, 0, 5, 5},
        {{-4, 10}, {5, 5}, {500, 500}, 0, 0, 5, 5},
        {{10.5, 9.5}, {0.5, -0.5}, {500, 500}, 11, 9, 1, 0},
        {{kNaN, 10}, {5, 5}, {500, 500}, 0, 0, 5, 5},
        {{1e300, 1e300}, {0, 0}, {500, 500}, 500, 500, 0, 0},
        {{10, 10}, {1e300, -1e300}, {500, 500}, 0, 0, 500, 0},
        {{10, 10}, {kNaN, kNaN}, {500, 500}, 10, 10, 0, 0},
        {{10, 10}, {0, 0}, {kNaN, 1e300}, 0, 0, 0, 0},
    };
    for (const auto& row : rows) {
        const math::RegionT<int> region = constrainRegion(row.size, row.offset, row.resolution);
        EXPECT_EQ(region.size, math::Vec2i(row.width, row.height))
            << row.size.x << " " << row.offset.x << " " << row.resolution.x;
        EXPECT_EQ(region.offset, math::Vec2i(row.left, row.top))
            << row.size.x << " " << row.offset.x << " " << row.resolution.x;
    }
}

// The flag must make no difference, so both of its values are tried.
TEST(RenderRegion, RenderedResolutionIsTheAskedOne) {
    for (const bool flag : {false, true})
        EXPECT_EQ(renderedResolution(math::Vec2u(640, 480), flag), math::Vec2u(640, 480));
}

}  // namespace
}  // namespace qm::vessa_sdk
