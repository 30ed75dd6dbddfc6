#pragma once

#include "core/geometry/sensor.h"
#include "corelib/math_boxes.h"
#include "corelib/math_vectors.h"
#include "sdk/api/node_handle.h"

namespace qm::vessa {

// What a per-pass solver reads of the render context's current camera.
struct CameraView {
    // Image width and height in pixels.
    virtual math::Vec2u resolution() const = 0;
    // The rendered part of the image: its size and its first pixel.
    virtual math::RegionT<unsigned> renderRegion() const = 0;
    virtual Sensor& sensor() = 0;
    virtual float sensorSharpness() const = 0;
    // The "sensor" node of the leaf of the camera's scene path; null without one.
    virtual vessa_sdk::Node sensorNode() const = 0;
    // The single-precision ray through a raster point (pixels from the top-left corner) for a
    // lens sample, as a viewport asks for it; answers its weight, below 1e-6 when the point has
    // no ray. A view that generates no rays has none anywhere.
    virtual float generateViewRay(math::Vec3f& /*origin*/, math::Vec3f& /*direction*/,
                                  math::Vec2f /*raster*/, math::Vec2f /*lensSample*/) const {
        return 0.0f;
    }

protected:
    ~CameraView() = default;
};

}  // namespace qm::vessa
