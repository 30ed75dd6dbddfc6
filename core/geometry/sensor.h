#pragma once

#include <memory>

#include "core/geometry/ray_records.h"
#include "corelib/types.h"
#include "corelib/vessa_vector.h"
#include "sdk/api/film_fit.h"
#include "sdk/api/node_handle.h"

namespace qm::vessa {

class Tonemapping;
struct TonemapperSet;

// The sensor's tone mappers. Their type belongs to the image pipeline, which makes the set on
// the first update and hands over the function that frees it.
using OwnedTonemapperSet = std::unique_ptr<TonemapperSet, void (*)(TonemapperSet*)>;

// A window of the raster in pixels, [x0, x1) x [y0, y1).
struct RasterBounds {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// A camera's film: its size and shift in metres, the raster it is read into, the part of that
// raster that is rendered, its exposure and its tone mapping. Every camera embeds one; the
// cameras and the image steps only read it.
struct Sensor {
    Sensor() = default;
    Sensor(const Sensor&) = delete;
    Sensor& operator=(const Sensor&) = delete;
    virtual ~Sensor() = default;

    // Re-reads film, shift, region, resolution, exposure and tone mapping from the camera node
    // and the lens, sensor and region nodes below it, through the image pipeline's registered
    // updater. `parallel` is set by a true parallel camera, whose zoom shrinks the film. Without
    // an updater the call fails with a logged error and the sensor keeps what it holds.
    bool update(vessa_sdk::Node cameraNode, bool interactive, bool parallel);
    // Re-reads the active tone mapper and its parameters from the sensor node through the
    // registered updater; without one this logs the same error.
    virtual void readTonemapping(vessa_sdk::Node sensorNode);

    // The raster point of a film point (the inverse of the cameras' raster-to-sensor mapping),
    // written in either case; true when it lies inside the film bounds.
    bool filmToRaster(float2& raster, float2 film) const;
    // Its inverse: the film point of a raster point, written in either case; true when the raster
    // point lies inside the film bounds.
    bool rasterToFilm(float2& film, float2 raster) const;
    // Whether a raster point lies inside the film bounds.
    bool insideFilmBounds(float2 raster) const;
    // Pixels per metre and the raster centre from the resolution and the film size.
    void mapRaster();
    // The whole raster rendered and accepted: no region.
    void renderWholeRaster();

    float iso = 100;
    float sharpness = 50;  // 0 to 100
    float2 shift;          // metres on the film
    float blowUpScale = 1;
    float2 sensorSize;  // metres, times the blow-up factor while a blow-up region is active
    float2 filmSize;    // metres, after the film fit
    float pixelAspect = 1;
    float regionArea = 1;  // rendered pixels / all pixels
    math::Vec2i regionOrigin;
    math::Vec2u regionSize;
    math::Vec2u resolution;
    RasterBounds filmBounds;  // the window filmToRaster accepts
    float2 pixelsPerMetre;
    float2 rasterCentre;
    vessa_sdk::FilmFit filmFit = vessa_sdk::FilmFit_Horizontal;
    // The operator in use, one of the set's; null until the first update.
    Tonemapping* activeTonemapper = nullptr;
    // The tonemapping node the active operator was configured from, if any.
    vessa_sdk::Node tonemappingNode;
    OwnedTonemapperSet tonemappers{nullptr, nullptr};
};

// Whether `point` lies inside the convex polygon or on its edge; true for an empty polygon, which
// bounds nothing, and false for a point that is not finite. The vertices may run either way
// round.
bool insideConvexPolygon(float2 point, const Vector<float2>& vertices);

}  // namespace qm::vessa
