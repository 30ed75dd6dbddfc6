#include "core/geometry/sensor.h"

#include "core/geometry/sensor_updater.h"
#include "corelib/log.h"

namespace qm::vessa {
namespace {

void reportMissingPipeline() {
    logError("The camera sensor is not available in this build.");
}

}  // namespace

bool Sensor::update(vessa_sdk::Node cameraNode, bool interactive, bool parallel) {
    const SensorUpdater updater = sensorUpdater();
    if (!updater.update) {
        reportMissingPipeline();
        return false;
    }
    return updater.update(*this, cameraNode, interactive, parallel);
}

void Sensor::readTonemapping(vessa_sdk::Node sensorNode) {
    const SensorUpdater updater = sensorUpdater();
    if (!updater.readTonemapping) {
        reportMissingPipeline();
        return;
    }
    updater.readTonemapping(*this, sensorNode);
}

bool Sensor::filmToRaster(float2& raster, float2 film) const {
    raster =
        float2(offset.x - (film.x + shift.x) * scale.x, (film.y + shift.y) * scale.y + offset.y);
    return insideRegion(raster);
}

bool Sensor::rasterToFilm(float2& film, float2 raster) const {
    film = float2((offset.x - raster.x) / scale.x - shift.x,
                  (raster.y - offset.y) / scale.y - shift.y);
    return insideRegion(raster);
}

bool Sensor::insideRegion(float2 raster) const {
    return raster.x >= float(regionX0) && raster.x < float(regionX1) &&
           raster.y >= float(regionY0) && raster.y < float(regionY1);
}

void Sensor::mapFullRaster() {
    scale = float2(float(width) / filmSize.x, float(height) / filmSize.y);
    offset = float2(0.5f * float(width), 0.5f * float(height));
    regionX0 = regionY0 = 0;
    regionX1 = width;
    regionY1 = height;
    regionFraction = 1;
}

bool insideConvexPolygon(float2 point, const Vector<float2>& vertices) {
    const uint64 n = vertices.size();
    bool anyPositive = false, anyNegative = false, anyZero = false;
    for (uint64 i = 0; i < n; ++i) {
        const float2& a = vertices[i];
        const float2& b = vertices[(i + 1) % n];
        const float side = (b.x - a.x) * (point.y - a.y) - (b.y - a.y) * (point.x - a.x);
        anyPositive |= side > 0;
        anyNegative |= side < 0;
        anyZero |= !(side > 0) && !(side < 0);
    }
    return !(anyPositive && anyNegative) && !anyZero;
}

}  // namespace qm::vessa
