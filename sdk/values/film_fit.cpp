/*
 * Fits a camera film to an image's aspect and clips a render region to the image. Both fit queries
 * work from the same pair of candidate films, one keeping the sensor's width and one its height;
 * one query reports which is chosen, the other returns it. Clipping is done on whole pixels: the
 * floating-point overload converts its arguments and passes them to the integer one. No state is
 * kept between calls.
 */
#include "sdk/api/film_fit.h"

#include <algorithm>
#include <array>

#include "sdk/values/real_to_integer.h"

namespace qm::vessa_sdk {

namespace {

// The words by value; horizontal, the default, also stands for every unknown word and value.
constexpr std::array<const char*, 4> kWords = {"horizontal", "vertical", "fill", "overscan"};

// Both films are computed together because fill and overscan choose by comparing the two areas.
struct FilmCandidates {
    math::Vec2d horizontal, vertical;
    double horizontalArea() const { return horizontal.x * horizontal.y; }
    double verticalArea() const { return vertical.x * vertical.y; }
};

// The film keeping the sensor's width and the one keeping its height, each in this order of
// operations, so the results match the sensor's own to the last bit.
FilmCandidates filmCandidates(math::Vec2d sensor, math::Vec2d resolution, double pixelAspect) {
    const double p = pixelAspect <= 0.001 ? 0.001 : pixelAspect;
    double a = resolution.x / resolution.y;
    // The negated test also catches NaN, as from a 0 by 0 image, which `a <= 0.001` would let
    // through.
    if (!(a > 0.001)) a = 0.001;
    // A 36 by 24 sensor with a 1920 by 1080 image and square pixels gives 36 by 20.25 (area 729)
    // and about 42.67 by 24 (area 1024): fill takes the first, overscan the second.
    return {{(sensor.x / a) * a, (sensor.x / a) / p}, {(sensor.y * a) * p, (sensor.y * a) / a}};
}

}  // namespace

FilmFit filmFitFromString(const String& text) {
    const String word = text.trim();
    // The position in kWords is the enumerator's value, so the two orders must stay the same.
    // Horizontal needs no comparison, as it is also the fallback.
    for (size_t i = 1; i < kWords.size(); ++i)
        if (word.compareNoCase(kWords[i]) == 0) return static_cast<FilmFit>(i);
    return FilmFit_Horizontal;
}

String filmFitToString(FilmFit fit) {
    const auto index = static_cast<size_t>(fit);
    // A negative value turns into a huge size_t, so the one upper bound covers both ends.
    return kWords[index < kWords.size() ? index : 0];
}

bool isFilmFitHorizontal(FilmFit fit, math::Vec2d sensorSize, math::Vec2d resolution,
                         double pixelAspect) {
    const FilmCandidates film = filmCandidates(sensorSize, resolution, pixelAspect);
    switch (fit) {
        case FilmFit_Vertical:
            return false;
        case FilmFit_Fill:
            // Equal areas count as horizontal here but as vertical for overscan, which compares
            // strictly.
            return film.horizontalArea() <= film.verticalArea();
        case FilmFit_Overscan:
            return film.verticalArea() < film.horizontalArea();
        default:
            return true;
    }
}

math::Vec2d fitFilmToResolution(FilmFit fit, math::Vec2d sensorSize, math::Vec2d resolution,
                                double pixelAspect) {
    const FilmCandidates film = filmCandidates(sensorSize, resolution, pixelAspect);
    // Asking isFilmFitHorizontal keeps the returned film and the reported choice in agreement.
    return isFilmFitHorizontal(fit, sensorSize, resolution, pixelAspect) ? film.horizontal
                                                                         : film.vertical;
}

math::RegionT<int> constrainRegion(math::Vec2u size, math::Vec2i offset, math::Vec2u resolution) {
    const auto width = static_cast<int32>(resolution.x), height = static_cast<int32>(resolution.y);
    // An offset left of or above the image eats into the size; sums wrap as 32-bit integers do.
    const auto sum = [](int32 a, int32 b) {
        return static_cast<int32>(static_cast<uint32>(a) + static_cast<uint32>(b));
    };
    int32 x0 = offset.x, y0 = offset.y;
    int32 w = static_cast<int32>(size.x), h = static_cast<int32>(size.y);
    if (x0 < 0) {
        w = sum(w, x0);
        x0 = 0;
    }
    if (y0 < 0) {
        h = sum(h, y0);
        y0 = 0;
    }
    // An empty or wholly outside region loses both sides but keeps a position clamped to the
    // image: 10 by 10 at (600, 20) in 500 by 500 becomes 0 by 0 at (500, 20).
    if (w < 1 || h < 1 || x0 >= width || y0 >= height) {
        w = h = 0;
        x0 = std::max(std::min(x0, width), 0);
        y0 = std::max(std::min(y0, height), 0);
    } else {
        // The sum is taken in 64 bits, since a large offset plus a large size can pass int32's
        // range.
        if (static_cast<int64>(x0) + w > width) w = width - x0;
        if (static_cast<int64>(y0) + h > height) h = height - y0;
    }
    return math::RegionT<int>({std::max(w, 0), std::max(h, 0)}, {std::max(x0, 0), std::max(y0, 0)});
}

math::RegionT<int> constrainRegion(math::Vec2d size, math::Vec2d offset, math::Vec2d resolution) {
    const auto unsignedOf = [](double value) {
        // Negative sizes become 0 before the unsigned cast; offsets skip this step, because
        // clipping needs their sign.
        return static_cast<unsigned>(realToInt32(std::max(value, 0.0)));
    };
    return constrainRegion(math::Vec2u(unsignedOf(size.x), unsignedOf(size.y)),
                           math::Vec2i(realToInt32(offset.x), realToInt32(offset.y)),
                           math::Vec2u(unsignedOf(resolution.x), unsignedOf(resolution.y)));
}

math::Vec2u renderedResolution(math::Vec2u resolution, bool) {
    return resolution;
}

}  // namespace qm::vessa_sdk
