#pragma once

#include "core/camera/camera.h"
#include "core/camera/lens_settings.h"

namespace qm::vessa {

// An ideal thin lens focusing the focus distance onto the film, with an aperture of a given
// shape, natural (cos^4) and optical (cat's eye) vignetting, or a pinhole. Everything that
// depends on the nodes alone is precomputed, so a ray costs one normalisation and a division.
class CameraThinLens final : public Camera {
public:
    bool update(vessa_sdk::Path cameraPath, bool interactive, bool noMainSolver) override;
    // The lens set-up from settings already read, with the sensor as it stands: placement,
    // aperture and configure.
    void setUp(const LensSettings& settings, Projection projection);
    // Frame, lens constants and vignetting from a placed camera; takes the diaphragm.
    void configure(const float3& position, const float3& target, const float3& upHint,
                   float focalLength, std::unique_ptr<Diaphragm> diaphragm, float fStop,
                   float shutter, float naturalVignetting, float opticalVignetting, bool parallel,
                   bool vertical, float ev, const String& exposureMode);

    double3 sensorPoint(float2 raster) const override;
    double generateRay(double3& origin, double3& direction, float weights[8],
                       const float* wavelengths, float2 raster, double2 lensSample,
                       uint32 wavelengthIndex) const override;
    float generateRayFloat(float3& origin, float3& direction, float weights[8],
                           const float* wavelengths, float2 raster, float2 lensSample,
                           uint32 wavelengthIndex) const override;
    void vignetting(float weights[8], const double3& direction,
                    uint32 wavelengthIndex) const override;
    double lensPdf() const override { return m_diaphragm->inverseArea(); }
    double lensArea() const override { return m_diaphragm->area(); }
    double importance(const double3& direction) const override;
    float effectiveFocalLength() const override { return m_effectiveFocalLength; }
    bool projectToFilm(double& distance, float2& film, const double3& from,
                       const double3& point) const override;

    float apertureRadius() const { return m_apertureRadius; }
    bool parallel() const { return m_parallel; }

private:
    // One ray in the precision of T; the float and double entry points share it.
    template <class T, class Vec2, class Vec3>
    T trace(Vec3& origin, Vec3& direction, float weights[8], float2 raster, Vec2 lensSample) const;

    float2 m_halfFilmAtFocus;
    float2 m_filmCornerAtFocus;
    float2 m_pixelStepAtFocus;
    float m_opticalVignetting = 0;
    float m_catEyeRadiusSq = 0;
    float m_catEyeShift = 0;
    float m_apertureRadius = 0;
    float m_effectiveFocalLength = 0;
    float m_filmAreaAtFocus = 0;
    float m_filmScale = 0;
    bool m_parallel = false;
};

}  // namespace qm::vessa
