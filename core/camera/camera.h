#pragma once

#include <memory>

#include "core/camera/diaphragm.h"
#include "core/camera/lens_settings.h"
#include "core/geometry/camera_view.h"
#include "core/geometry/ray_records.h"
#include "core/geometry/sensor.h"
#include "corelib/string.h"
#include "sdk/api/node_handle.h"
#include "sdk/api/path_handle.h"

namespace qm::vessa {

// The camera's orientation and place, laid out as five float triples in a row for readers that
// take the block as floats.
struct CameraFrame {
    float3 forward;
    float3 right;
    float3 up;
    float3 position;
    float3 target;
};
static_assert(sizeof(CameraFrame) == 15 * sizeof(float));

// The render-side camera: turns a raster position (pixels from the top-left corner, y down) and
// a lens sample into a primary ray, weights the ray for vignetting and importance, projects world
// points back onto the film and offers simple navigation. It looks along +z of its path transform
// with -y up. Update and navigation change it; everything else only reads it, from all render
// threads at once, and allocates nothing.
class Camera : public CameraView {
public:
    Camera() = default;
    Camera(const Camera&) = delete;
    Camera& operator=(const Camera&) = delete;
    virtual ~Camera() = default;

    // Re-reads the camera from its nodes; false, and the camera invalid, when it cannot render.
    virtual bool update(vessa_sdk::Path cameraPath, bool interactive, bool noMainSolver) = 0;

    // The film point of a raster point; the film's x axis is mirrored, the film lying behind
    // the lens.
    float2 rasterToSensor(float2 raster) const;
    // The world point of a raster point on the film.
    virtual double3 sensorPoint(float2 raster) const = 0;
    // A primary ray; returns the sensor importance, 0 for a blocked ray. The wavelengths (8, in
    // nanometres) and the index of the traced one matter only to a dispersive lens.
    virtual double generateRay(double3& origin, double3& direction, float weights[8],
                               const float* wavelengths, float2 raster, double2 lensSample,
                               uint32 wavelengthIndex) const = 0;
    virtual float generateRayFloat(float3& origin, float3& direction, float weights[8],
                                   const float* wavelengths, float2 raster, float2 lensSample,
                                   uint32 wavelengthIndex) const = 0;
    // generateRayFloat at the middle of the visible range, for the viewport.
    float generateViewRay(float3& origin, float3& direction, float2 raster,
                          float2 lensSample) const final;
    virtual void vignetting(float weights[8], const double3& direction,
                            uint32 wavelengthIndex) const = 0;
    virtual double lensPdf() const = 0;
    virtual double lensArea() const { return 1 / lensPdf(); }
    virtual double importance(const double3& direction) const = 0;

    float3 position() const { return m_frame.position; }
    float3 target() const { return m_frame.target; }
    float3 direction() const { return m_frame.forward; }
    const float* frame() const { return &m_frame.forward.x; }
    const CameraFrame& cameraFrame() const { return m_frame; }
    float2 sensorSize() const { return m_sensor.filmSize; }
    double sensorArea() const { return double(m_sensor.filmSize.x) * m_sensor.filmSize.y; }
    virtual double focalLength() const { return m_focalLength; }
    virtual float effectiveFocalLength() const = 0;
    float inverseShutter() const { return m_exposureTime; }
    float exposureScale() const { return m_sensor.iso; }
    float fStop() const { return m_fStop; }
    String exposureMode() const { return m_exposureMode; }
    float exposureValue() const { return m_exposureValue; }
    Diaphragm* diaphragm() const { return m_diaphragm.get(); }
    float focusPlaneScale() const { return m_focusPlaneScale; }
    float naturalVignetting() const { return m_naturalVignetting; }
    bool valid() const { return m_valid; }
    bool pinhole() const { return m_pinhole; }

    // Navigation: moves and turns the frame in place, keeping the focus distance; the next
    // update overwrites it. Turns are about the world axis (0, 1, 0) or the camera's right axis.
    void dolly(float distance);
    void truck(float2 offset);
    void pitch(double angle);
    void yaw(double angle);
    void orbitHorizontal(double angle);
    void orbitVertical(double angle);

    // The film point of a world point seen from `from`; the distance is always written. False
    // when the point has no projection.
    virtual bool projectToFilm(double& distance, float2& film, const double3& from,
                               const double3& point) const = 0;
    // projectToFilm, then the film-to-raster mapping; true only when both succeed.
    bool projectToRaster(double& distance, float2& raster, const double3& from,
                         const double3& point) const;
    bool projectToFilmFromEye(double& distance, float2& film, const double3& point) const;
    bool projectToRasterFromEye(double& distance, float2& raster, const double3& point) const;
    bool filmToRaster(float2& raster, float2 film) const {
        return m_sensor.filmToRaster(raster, film);
    }
    // The sensor's raster-to-film mapping: the film point is written in either case; true when
    // the raster point lies inside the sensor's film bounds.
    bool rasterToFilm(float2& film, float2 raster) const {
        return m_sensor.rasterToFilm(film, raster);
    }

    // What a solver reads of the camera.
    math::Vec2u resolution() const override;
    math::RegionT<unsigned> renderRegion() const override;
    Sensor& sensor() override { return m_sensor; }
    const Sensor& sensor() const { return m_sensor; }
    float sensorSharpness() const override { return m_sensor.sharpness; }
    vessa_sdk::Node sensorNode() const override;

protected:
    // The first steps of both updates: keeps the path, reads the settings and the projection,
    // updates the sensor and keeps the lens node. False, and the camera invalid, when the sensor
    // cannot be read.
    bool readCamera(LensSettings& settings, Projection& projection,
                    const vessa_sdk::Path& cameraPath, bool interactive, bool noMainSolver,
                    bool thickLens);
    // The frame looking from `position` at `target`, `up` the hint for the up axis.
    void setFrame(const float3& position, const float3& target, float3 up, bool vertical);

    vessa_sdk::Path m_path;
    vessa_sdk::Node m_lens;
    bool m_pinhole = false;
    bool m_valid = false;
    Sensor m_sensor;
    std::unique_ptr<Diaphragm> m_diaphragm;
    CameraFrame m_frame;
    float m_focusDistance = 0;  // |target - position|
    float m_focalLength = 0;    // scene units
    float m_fStop = 0;
    String m_exposureMode;
    float m_exposureValue = 0;
    float m_exposureTime = 0;  // seconds
    float m_naturalVignetting = 0;
    float m_focusPlaneScale = 0;
};

template <class T>
using Vec3Of = math::VecT<3, T>;

// A float triple in the precision of T.
template <class T>
Vec3Of<T> widened(const float3& v) {
    return Vec3Of<T>(T(v.x), T(v.y), T(v.z));
}

// `v` turned about the unit `axis` by `angle` radians.
float3 rotateAxisAngle(const float3& v, const float3& axis, double angle);

}  // namespace qm::vessa
