// The library's sensor updater: how a camera's sensor reads its film, region, exposure and tone
// mapping from the camera node and the lens, sensor and region nodes below it.
#include <algorithm>
#include <cmath>

#include "core/geometry/sensor.h"
#include "core/geometry/sensor_updater.h"
#include "core/image/exposure.h"
#include "core/image/tonemapper_set.h"
#include "corelib/log.h"
#include "sdk/api/film_fit.h"
#include "sdk/api/input_handle.h"
#include "sdk/api/scene_handle.h"

namespace qm::vessa {
namespace {

constexpr double kMinSensorSide = 1e-5;  // metres
constexpr double kMinZoom = 1e-12;
constexpr double kMinFStop = 0.01;
constexpr float kDefaultIso = 100;

bool isFinite(const math::Vec2d& v) {
    return std::isfinite(v.x) && std::isfinite(v.y);
}

float sharpnessOf(double value) {
    return value > 0 ? float(std::fmin(value, 100.0)) : 0;  // NaN gives 0
}

float pixelAspectOf(double value) {
    return value > 0.001 ? float(std::fmin(value, 10.0)) : 0.001f;  // NaN gives 0.001
}

double sensorSideOf(double millimetres) {
    const double metres = millimetres * 0.001;
    return std::fabs(metres) < kMinSensorSide ? kMinSensorSide : metres;
}

// The effective ISO: the sensor's, or in exposure mode "both" the one the shutter, f-number and
// exposure value imply. One that is not finite (an exposure value of NaN) counts as the default.
float isoOf(const vessa_sdk::Node& camera, const vessa_sdk::Node& lens,
            const vessa_sdk::Node& sensorNode) {
    double iso = sensorNode["iso"].asReal();
    if (camera["exposureMode"].asString() == "both") {
        const double fStop = std::fmax(lens["steps"][0]["fStop"].asReal(), kMinFStop);
        iso = isoFromEv(camera["shutter"].asReal(), fStop, camera["ev"].asReal());
    }
    const float value = float(iso);
    return std::isfinite(value) ? value : kDefaultIso;
}

// The shift of the film in fractions of the film size; a component that is not finite is 0.
float2 shiftOf(const vessa_sdk::Node& lens) {
    const math::Vec2d percent = lens["shift"].asVec2();
    const auto fraction = [](double value) {
        const float f = float(value * 0.01);
        return std::isfinite(f) ? f : 0.0f;
    };
    return float2(fraction(percent.x), fraction(percent.y));
}

// Where a blow-up region puts the film: its centre as a fraction of the image about the image
// centre, and its scale U (the larger of its two fractions of the image).
struct BlowUp {
    double centreX = 0, centreY = 0, scale = 1;
};

// A blow-up region fills the output: the whole raster is rendered unless `restricted`, which
// keeps the region's aspect in a centred part of the raster. The region is first clipped to the
// image; one lying wholly outside it becomes the whole image.
BlowUp blowUpRegion(Sensor& sensor, math::RegionT<int> region, bool restricted) {
    const int64 width = sensor.resolution.x, height = sensor.resolution.y;
    int64 rw = region.size.x, rh = region.size.y, rx = region.offset.x, ry = region.offset.y;
    if (rx < 0 && -rx < rw) {
        rw += rx;
        rx = 0;
    }
    if (ry < 0 && -ry < rh) {
        rh += ry;
        ry = 0;
    }
    const bool outside = (rx < 0 ? -rx >= rw : rx >= width) || (ry < 0 ? -ry >= rh : ry >= height);
    if (outside) {
        rw = width;
        rh = height;
        rx = ry = 0;
    } else {
        if (rx + rw > width) rw = width - rx;
        if (ry + rh > height) rh = height - ry;
    }
    const double w = double(width), h = double(height);
    BlowUp placed;
    placed.centreX = (double(rw) * 0.5 + double(rx)) / w - 0.5;
    placed.centreY = (double(rh) * 0.5 + double(ry)) / h - 0.5;
    placed.scale = std::max(double(rw) / w, double(rh) / h);
    sensor.renderWholeRaster();
    if (restricted) {
        if (w / double(rw) >= h / double(rh)) {
            sensor.regionSize.x = uint32(double(rw) * h / double(rh));
            sensor.regionOrigin.x = int32((width - int64(sensor.regionSize.x)) / 2);
        } else {
            sensor.regionSize.y = uint32(double(rh) * w / double(rw));
            sensor.regionOrigin.y = int32((height - int64(sensor.regionSize.y)) / 2);
        }
    }
    return placed;
}

// A plain region renders only its pixels, clipped to the image; one without pixels inside the
// image renders the whole image.
void plainRegion(Sensor& sensor, math::RegionT<int> region) {
    const math::RegionT<int> clipped =
        vessa_sdk::constrainRegion(math::Vec2u(unsigned(region.size.x), unsigned(region.size.y)),
                                   region.offset, sensor.resolution);
    if (clipped.size.x <= 0 || clipped.size.y <= 0) {
        sensor.renderWholeRaster();
        return;
    }
    sensor.regionOrigin = clipped.offset;
    sensor.regionSize = math::Vec2u(unsigned(clipped.size.x), unsigned(clipped.size.y));
    sensor.filmBounds = {float(clipped.offset.x), float(clipped.offset.y),
                         float(clipped.offset.x + clipped.size.x),
                         float(clipped.offset.y + clipped.size.y)};
    sensor.regionArea = float(double(clipped.size.x) * double(clipped.size.y) /
                              (double(sensor.resolution.x) * double(sensor.resolution.y)));
}

// Whether every component is finite in the sensor's single precision.
bool fitsSinglePrecision(const math::Vec2d& v) {
    return std::isfinite(float(v.x)) && std::isfinite(float(v.y));
}

bool updateSensor(Sensor& sensor, vessa_sdk::Node camera, bool interactive, bool parallel) {
    if (!camera) {
        logError("Cannot update a camera sensor without its camera node.");
        return false;
    }
    const vessa_sdk::Node lens = camera["lens"].asNode();
    const vessa_sdk::Node sensorNode = camera["sensor"].asNode();
    const vessa_sdk::Node regionNode = camera["region"].asNode();
    math::Vec2d size = sensorNode["size"].asVec2();
    // A true parallel camera zooms by shrinking its film.
    const double zoom = camera["zoom"].asReal();
    if (parallel && std::fabs(zoom) >= kMinZoom) size = math::Vec2d(size.x / zoom, size.y / zoom);
    const math::Vec2u asked = vessa_sdk::Scene::resolution(camera, interactive, true);
    const math::Vec2u resolution(std::max(asked.x, 1u), std::max(asked.y, 1u));
    const math::Vec2d sensorSide(sensorSideOf(size.x), sensorSideOf(size.y));
    const float pixelAspect = pixelAspectOf(sensorNode["pixelAspect"].asReal());
    const vessa_sdk::FilmFit filmFit =
        vessa_sdk::filmFitFromString(sensorNode["filmFit"].asString());
    // The resolution queries round a NaN to pixels; the stored value tells it apart. A size
    // that single precision cannot hold, once zoomed or fitted to the resolution, is as
    // unusable: a blow-up region only makes the film smaller.
    if (!isFinite(camera["resolution"].asVec2()) || !fitsSinglePrecision(sensorSide) ||
        !fitsSinglePrecision(vessa_sdk::fitFilmToResolution(
            filmFit, sensorSide, math::Vec2d(resolution.x, resolution.y), pixelAspect))) {
        logError(
            "Cannot update the sensor of camera '%s': its sensor size or resolution is not "
            "finite.",
            camera.name().buf());
        return false;
    }

    const bool blowUp = regionNode && regionNode["blowUp"].asBool();
    const bool restricted = blowUp && regionNode["blowUpRestricted"].asBool();
    sensor.iso = isoOf(camera, lens, sensorNode);
    sensor.sharpness = sharpnessOf(sensorNode["sharpness"].asReal());
    sensor.pixelAspect = pixelAspect;
    const float2 shift = shiftOf(lens);
    sensor.resolution = resolution;
    const math::RegionT<int> region = vessa_sdk::Scene::region(camera, interactive, true, false);

    math::Vec2d sensorSize = sensorSide;
    sensor.filmFit = filmFit;
    sensor.blowUpScale = 1;
    sensor.regionArea = 1;
    BlowUp placed;
    const bool hasRegion = region.size.x != 0 && region.size.y != 0;
    if (hasRegion && blowUp) {
        placed = blowUpRegion(sensor, region, restricted);
        sensorSize = math::Vec2d(sensorSize.x * placed.scale, sensorSize.y * placed.scale);
    } else if (hasRegion) {
        plainRegion(sensor, region);
    } else {
        sensor.renderWholeRaster();
    }
    sensor.sensorSize = float2(float(sensorSize.x), float(sensorSize.y));
    const math::Vec2d film = vessa_sdk::fitFilmToResolution(
        sensor.filmFit, sensorSize, math::Vec2d(sensor.resolution.x, sensor.resolution.y),
        sensor.pixelAspect);
    sensor.filmSize = float2(float(film.x), float(film.y));

    double sx = shift.x, sy = shift.y;
    if (hasRegion && blowUp) {
        sensor.blowUpScale = float(1 / placed.scale);
        sx = (sx + placed.centreX) / placed.scale;
        sy = (sy - placed.centreY) / placed.scale;
    }
    // A shift so large that it leaves single precision on a large film counts as none.
    const auto filmShift = [](double side, double fraction) {
        const float metres = float(side * fraction);
        return std::isfinite(metres) ? metres : 0.0f;
    };
    sensor.shift = float2(filmShift(film.x, sx), filmShift(film.y, sy));
    sensor.mapRaster();
    readTonemapping(sensor, sensorNode);
    return true;
}

// Every camera the library makes reads its sensor through this; tests may register their own
// updater over it for a while.
const ScopedSensorUpdater g_sensorUpdater(SensorUpdater{&updateSensor, &readTonemapping});

}  // namespace
}  // namespace qm::vessa
