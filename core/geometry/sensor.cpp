/*
 * Forwards the reading of a camera's sensor to the registered updater and converts between film
 * metres and raster pixels. mapRaster derives the scale and centre that both conversions use, so
 * it must run once the resolution and film size are set, and again when either changes. The film
 * bounds take no part in the mapping; they decide the answer of the inside tests. The convex
 * polygon test stands apart and uses no sensor state.
 */
#include "core/geometry/sensor.h"

#include <cmath>

#include "core/geometry/sensor_updater.h"
#include "corelib/log.h"

namespace qm::vessa {
namespace {

void reportMissingPipeline() {
    logError("The camera sensor is not available in this build.");
}

}  // namespace

bool Sensor::update(vessa_sdk::Node cameraNode, bool interactive, bool parallel) {
    // The local copy keeps the function alive for the whole call, even if the registration ends
    // meanwhile.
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
    // Film x runs against raster x: with 300 pixels over 0.036 m and no shift, film x 0.01 gives
    // 150 - 83.3 = 66.7.
    raster = float2(rasterCentre.x - (film.x + shift.x) * pixelsPerMetre.x,
                    (film.y + shift.y) * pixelsPerMetre.y + rasterCentre.y);
    return insideFilmBounds(raster);
}

bool Sensor::rasterToFilm(float2& film, float2 raster) const {
    film = float2((rasterCentre.x - raster.x) / pixelsPerMetre.x - shift.x,
                  (raster.y - rasterCentre.y) / pixelsPerMetre.y - shift.y);
    return insideFilmBounds(raster);
}

bool Sensor::insideFilmBounds(float2 raster) const {
    // Half-open, so x = 300 is outside a 300-pixel raster while 299.5 is inside. NaN fails the
    // comparisons and counts as outside.
    return raster.x >= filmBounds.x0 && raster.x < filmBounds.x1 && raster.y >= filmBounds.y0 &&
           raster.y < filmBounds.y1;
}

void Sensor::mapRaster() {
    pixelsPerMetre = float2(float(resolution.x) / filmSize.x, float(resolution.y) / filmSize.y);
    rasterCentre = float2(0.5f * float(resolution.x), 0.5f * float(resolution.y));
}

void Sensor::renderWholeRaster() {
    // Reads the resolution, which must be set before.
    regionOrigin = math::Vec2i(0, 0);
    regionSize = resolution;
    filmBounds = {0, 0, float(resolution.x), float(resolution.y)};
    regionArea = 1;
}

bool insideConvexPolygon(float2 point, const Vector<float2>& vertices) {
    const uint64 n = vertices.size();
    if (n == 0) return true;
    // A point that is not a number lies nowhere; the edge tests below would let it through.
    if (!std::isfinite(point.x) || !std::isfinite(point.y)) return false;
    // The mean of the vertices lies within a convex polygon, so it shows which side of an edge is
    // inward whatever the vertex order.
    float2 centre(0, 0);
    for (const float2& v : vertices) centre = float2(centre.x + v.x, centre.y + v.y);
    centre = float2(centre.x / float(n), centre.y / float(n));
    for (uint64 i = 0; i < n; ++i) {
        const float2& a = vertices[i];
        const float2& b = vertices[(i + 1) % n];
        const float dx = b.x - a.x, dy = b.y - a.y;
        // A normal of the edge with one component 1; the other may be infinite for an edge along
        // an axis, which still orders points by side, and a point on the edge gives 0 or NaN.
        float2 m = std::fabs(dy) >= 1e-20f ? float2(-dy / dx, 1) : float2(1, -dx / dy);
        // Turns the normal outward. For the edge (1, 0)-(1, 1) of the unit square it becomes (inf,
        // -1), so the point (1.5, 0.5) gives +inf and is outside.
        if ((a.x - centre.x) * m.x + (a.y - centre.y) * m.y < 0) m = float2(-m.x, -m.y);
        if ((point.x - a.x) * m.x + (point.y - a.y) * m.y > 0) return false;
    }
    return true;
}

}  // namespace qm::vessa
