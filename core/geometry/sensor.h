#pragma once

#include "core/geometry/ray_records.h"
#include "corelib/types.h"
#include "corelib/vessa_vector.h"
#include "sdk/api/node_handle.h"

namespace qm::vessa {

// A camera's film: its size and shift in scene units, the raster it is read into, the render
// region of that raster and its exposure. Every camera embeds one; the cameras only read it.
struct Sensor {
    Sensor() = default;
    Sensor(const Sensor&) = delete;
    Sensor& operator=(const Sensor&) = delete;
    virtual ~Sensor() = default;

    // Re-reads film, shift, region, resolution and exposure from the camera node and the lens,
    // sensor and region nodes below it, through the image pipeline's registered updater. Without
    // one the call fails with a logged error and the sensor keeps what it holds.
    bool update(vessa_sdk::Node cameraNode, bool interactive, bool parallel);
    // Re-reads the active tone mapper and its parameters from the sensor node through the
    // registered updater; without one this logs the same error.
    virtual void readTonemapping(vessa_sdk::Node sensorNode);

    // The raster point of a film point (the inverse of the cameras' raster-to-sensor mapping);
    // true when it lies inside the render region.
    bool filmToRaster(float2& raster, float2 film) const;
    // Its inverse: the film point of a raster point, written in either case; true when the raster
    // point lies inside the render region.
    bool rasterToFilm(float2& film, float2 raster) const;
    // Whether a raster point lies inside the render region.
    bool insideRegion(float2 raster) const;
    // The raster mapping of the whole film onto the full raster, the region the whole raster:
    // what the film size, shift and resolution imply without a region.
    void mapFullRaster();

    float isoSpeed = 100;
    float2 shift;              // scene units
    float2 filmSize;           // W and H in scene units, after the film fit
    float regionFraction = 1;  // the region's share of the raster's area
    uint32 width = 0;
    uint32 height = 0;
    float sharpness = 0.5f;
    // Pixels per film unit and the raster point of the film's (unshifted) centre.
    float2 scale;
    float2 offset;
    // The render region [x0, x1) x [y0, y1) in pixels.
    uint32 regionX0 = 0, regionY0 = 0, regionX1 = 0, regionY1 = 0;
};

// Whether `point` lies strictly inside the convex polygon; true for an empty polygon, which
// bounds nothing. The vertices may run either way round.
bool insideConvexPolygon(float2 point, const Vector<float2>& vertices);

}  // namespace qm::vessa
