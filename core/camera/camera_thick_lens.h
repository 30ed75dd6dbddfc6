#pragma once

#include "core/camera/camera.h"
#include "core/camera/lens_settings.h"

namespace qm::vessa {

// One real glass element in front of the film: a symmetric biconvex lens of given curvature
// radius and thickness whose refractive index is solved so that it images the focus distance
// onto the film, inside a reflecting cylindrical barrel, optionally dispersive by its Abbe
// number. Primary rays are traced backwards from the film through an aperture near the rear
// surface and out through both surfaces. Its front vertex lies at the camera position.
class CameraThickLens final : public Camera {
public:
    bool update(vessa_sdk::Path cameraPath, bool interactive, bool noMainSolver) override;
    // The lens set-up from settings already read, with the sensor as it stands; false, the camera
    // invalid, when the lens cannot focus. `lensName` names the lens in the message.
    bool setUp(const LensSettings& settings, Projection projection, const String& lensName);
    // Frame and lens constants from a placed camera; false when the solve is not finite.
    bool configure(const float3& position, const float3& target, const float3& upHint,
                   float focalLength, float fStop, float shutter, float naturalVignetting, float ev,
                   const String& exposureMode, float radius, float thickness, float abbe);

    double3 sensorPoint(float2 raster) const override;
    double generateRay(double3& origin, double3& direction, float weights[8],
                       const float* wavelengths, float2 raster, double2 lensSample,
                       uint32 wavelengthIndex) const override;
    float generateRayFloat(float3& origin, float3& direction, float weights[8],
                           const float* wavelengths, float2 raster, float2 lensSample,
                           uint32 wavelengthIndex) const override;
    void vignetting(float weights[8], const double3& direction,
                    uint32 wavelengthIndex) const override;
    double lensPdf() const override;
    double importance(const double3& direction) const override;
    // The lens-to-film distance.
    double focalLength() const override { return m_imageDistance; }
    float effectiveFocalLength() const override { return m_lensFocalLength; }
    bool projectToFilm(double& distance, float2& film, const double3& from,
                       const double3& point) const override;

    // From the rear surface through the glass and the barrel out of the front surface, in the
    // precision of `origin`: false when the ray misses a surface, is totally reflected or is
    // reflected by the barrel 32 times. `wavelength` (nanometres) bends a dispersive lens; 0
    // traces at the reference index.
    template <class T>
    bool traceLens(math::VecT<3, T>& origin, math::VecT<3, T>& direction, float wavelength) const;

    float ior() const { return m_ior; }
    float lensFocalLength() const { return m_lensFocalLength; }
    float imageDistance() const { return m_imageDistance; }
    float apertureRadius() const { return m_apertureRadius; }
    bool lensTooThick() const { return m_lensTooThick; }
    float3 sensorCentre() const { return m_sensorCentre; }
    float3 pupilCentre() const { return m_pupilCentre; }
    bool dispersion() const { return m_dispersion; }

private:
    template <class T, class Vec2>
    T generate(math::VecT<3, T>& origin, math::VecT<3, T>& direction, float weights[8],
               const float* wavelengths, float2 raster, Vec2 lensSample,
               uint32 wavelengthIndex) const;
    void fillWeights(float weights[8], uint32 wavelengthIndex) const;

    float3 m_rearSphereCentre;
    float3 m_frontSphereCentre;
    float m_radius = 0;
    float m_barrelRadius = 0;
    float m_ior = 0;
    float m_abbe = 0;
    bool m_lensTooThick = false;
    float3 m_sensorCentre;
    float3 m_pupilCentre;
    float m_lensFocalLength = 0;  // K
    float m_imageDistance = 0;    // i
    float m_filmArea = 0;
    float m_apertureRadius = 0;
    bool m_dispersion = false;
};

// The refractive index at `wavelength` (nanometres) of a glass of `index` at the d line and the
// given Abbe number: Cauchy's equation in two terms fitted to the F, d and C lines.
double cauchyIndex(double index, double abbe, double wavelength);

}  // namespace qm::vessa
