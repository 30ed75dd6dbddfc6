/*
 * Generates camera rays for an ideal thin lens by aiming each one at a point on the focus plane.
 * Set-up runs from update through setUp to configure, which scales the film onto the focus plane
 * once; trace then only interpolates, picks a lens point and normalises. The density trace returns
 * and the weights it fills are repeated in importance and vignetting for a given direction, so
 * these formulas must change together. projectToFilm goes the other way, from a scene point to the
 * film.
 */
#include "core/camera/camera_thin_lens.h"

#include <cmath>

#include "core/image/exposure.h"

namespace qm::vessa {
namespace {

// All eight wavelengths get the same weight, since an ideal lens bends them alike.
void fillWeights(float weights[8], float weight) {
    for (int i = 0; i < 8; ++i) weights[i] = weight;
}

}  // namespace

bool CameraThinLens::update(vessa_sdk::Path cameraPath, bool interactive, bool noMainSolver) {
    LensSettings settings;
    Projection projection;
    // Reading the settings is the one step that can fail here; setUp reports no result.
    if (!readCamera(settings, projection, cameraPath, interactive, noMainSolver, false))
        return false;
    setUp(settings, projection);
    return true;
}

void CameraThinLens::setUp(const LensSettings& s, Projection projection) {
    const CameraPlacement placed = placeCamera(s, projection, m_sensor);
    m_pinhole = s.pinhole;
    // The aperture radius comes from the placed focal length, which need not equal the one in the
    // settings: 0.085 at f/32 gives 0.085 / 32 / 2 = 0.001328.
    configure(placed.position, placed.target, placed.upHint, placed.focalLength,
              makeDiaphragm(placed.focalLength / s.fStop / 2, s), s.fStop, s.shutter,
              s.naturalVignetting, s.opticalVignetting, projection == Projection::parallel,
              projection == Projection::vertical, s.ev, s.exposureMode);
}

void CameraThinLens::configure(const float3& position, const float3& target, const float3& upHint,
                               float focalLength, std::unique_ptr<Diaphragm> diaphragm, float fStop,
                               float shutter, float naturalVignetting, float opticalVignetting,
                               bool parallel, bool vertical, float ev, const String& exposureMode) {
    m_exposureValue = ev;
    m_exposureMode = exposureMode;
    m_parallel = parallel;
    m_diaphragm = std::move(diaphragm);
    setFrame(position, target, upHint, vertical);
    // The focus distance is read only after setFrame has received position and target; configure
    // takes none of its own. f is the distance from lens to film, so the effective focal length
    // follows from both.
    const float o = m_focusDistance, f = focalLength;
    m_exposureTime = exposureTimeOf(shutter);
    m_naturalVignetting = naturalVignetting;
    m_fStop = fStop;
    m_focalLength = f;
    m_effectiveFocalLength = float(1 / (1 / double(o) + 1 / double(f)));
    // One aperture for the lens samples, the cat's eye and the accessor: the diaphragm's.
    m_apertureRadius = m_diaphragm ? m_diaphragm->radius() : f / fStop / 2;
    // This equals -o / f, the factor from film to focus plane, negative because the lens inverts
    // the image. For o = 0.43 and f = 0.085 it is about -5.059, and m_filmScale, -f / o, is its
    // inverse, about -0.198.
    const float g = 1 - (o + f) / f;
    m_focusPlaneScale = g;
    m_filmScale = 1 - (o + f) / o;

    const Sensor& s = m_sensor;
    const float w = s.filmSize.x, h = s.filmSize.y;
    m_filmAreaAtFocus = g * s.regionArea * h * (g * w);
    m_halfFilmAtFocus = float2(g * w / 2, -g * h / 2);
    m_filmCornerAtFocus = float2((w / 2 - s.shift.x) * g, (-h / 2 - s.shift.y) * g);
    // Signs cancel so that raster (0, 0) is the upper left of the view. A film 0.036 wide with 300
    // pixels and g = -5.059 starts at -0.0911 and steps by 0.000607, reaching 0 at pixel 150.
    m_pixelStepAtFocus = float2(-w / float(s.resolution.x) * g, h / float(s.resolution.y) * g);

    m_opticalVignetting = !parallel && opticalVignetting > 0 ? std::fmin(opticalVignetting, 4) : 0;
    const float n = m_opticalVignetting;
    const float radiusSq = m_apertureRadius * m_apertureRadius * 1.002001f;  // (1.001 r)^2
    const CameraFrame& fr = m_frame;
    const float3 corner = float3::normalized(fr.target + fr.right * m_halfFilmAtFocus.x +
                                             fr.up * m_halfFilmAtFocus.y - fr.position);
    // For strength 1 the shift is r / tan(angle of the film corner), so a corner ray through the
    // lens centre meets the second stop about at its rim.
    const float kf = float3::dot(fr.forward, corner), kr = float3::dot(fr.right, corner),
                ku = float3::dot(fr.up, corner);
    // The cat's eye is a second stop this far in front of the aperture. It never lies beyond
    // the focus plane: there every ray of the image centre meets the axis, so none of them is
    // cut, however close the focus and strong the vignetting.
    m_catEyeShift =
        std::fmin(std::sqrt(radiusSq * kf * kf / (kr * kr + ku * ku)) * std::fmax(n, 1), o);
    // Strength below 1 widens the stop and strength above 1 moves it forward instead: 0.25 doubles
    // the radius, 2 doubles the shift up to the limit o. For strength 0 trace does not read this
    // value.
    m_catEyeRadiusSq = radiusSq / std::fmin(n, 1);
    m_valid = true;
}

double3 CameraThinLens::sensorPoint(float2 raster) const {
    const float2 s = rasterToSensor(raster);
    const CameraFrame& fr = m_frame;
    return widened<double>(fr.position) + widened<double>(fr.right) * double(s.x) +
           widened<double>(fr.up) * double(s.y) -
           widened<double>(fr.forward) * double(m_focalLength);
}

template <class T, class Vec2, class Vec3>
T CameraThinLens::trace(Vec3& origin, Vec3& direction, float weights[8], float2 raster,
                        Vec2 lensSample) const {
    // A return of 0 means no ray, and the weights are then left unwritten.
    if (!m_valid) return 0;
    const CameraFrame& fr = m_frame;
    const Vec3 forward = widened<T>(fr.forward), right = widened<T>(fr.right),
               up = widened<T>(fr.up);
    const Sensor& sensor = m_sensor;
    const T x = raster.x, y = raster.y;
    origin = widened<T>(fr.position);
    Vec2 lens(0, 0);
    // Parallel rays start across the film's own size at the camera position and share one
    // direction, so no lens sample is used.
    if (m_parallel) {
        origin = origin + right * (T(sensor.filmSize.x) * (x / T(sensor.resolution.x) - T(0.5))) +
                 up * (T(sensor.filmSize.y) * (T(0.5) - y / T(sensor.resolution.y)));
        direction = forward;
    } else {
        const T s = x * T(m_pixelStepAtFocus.x) + T(m_filmCornerAtFocus.x);
        const T t = y * T(m_pixelStepAtFocus.y) + T(m_filmCornerAtFocus.y);
        // The lens offset stays zero for a pinhole. Otherwise a diaphragm must have been given to
        // configure.
        if (!m_pinhole) {
            if constexpr (std::is_same_v<T, float>)
                m_diaphragm->sampleFloat(lens, lensSample);
            else
                m_diaphragm->sample(lens, lensSample);
            origin = origin + right * lens.x + up * lens.y;
        }
        // The target point does not depend on the lens sample, so all rays of one raster point
        // meet on the focus plane.
        direction = Vec3::normalized(widened<T>(fr.target) + right * s + up * t - origin);
    }
    if (m_opticalVignetting > 0) {
        Vec3 k = direction;
        // With a shifted film the cut is judged by the direction an unshifted film would give, so
        // the darkening stays centred on the image. k needs no normalising, as only its ratios to
        // cf count.
        if (sensor.shift.x != 0 || sensor.shift.y != 0)
            k = widened<T>(fr.target) +
                right * (x * T(m_pixelStepAtFocus.x) + T(m_halfFilmAtFocus.x)) +
                up * (y * T(m_pixelStepAtFocus.y) + T(m_halfFilmAtFocus.y)) - origin;
        const T cf = Vec3::dot(forward, k), cr = Vec3::dot(right, k), cu = Vec3::dot(up, k);
        const T m = T(m_catEyeShift) / cf;
        const T a = cu * m + lens.y, b = cr * m + lens.x;
        if (a * a + b * b >= T(m_catEyeRadiusSq)) return 0;
    }
    const T c = Vec3::dot(forward, direction);
    const T c2 = c * c;
    const T b = m_naturalVignetting;
    // b blends between 1 / c^4 at b = 0 and a flat 1 at b = 1. For c = 0.8 and b = 0.5 the weight
    // is 0.5 / 0.4096 + 0.5, about 1.72.
    fillWeights(weights, float((1 - b) / (c2 * c2) + b));
    const T o = m_focusDistance;
    // Turns a uniform density over the film's area on the focus plane into one per solid angle:
    // squared distance o / c, over cosine times area.
    return (o / c) * (o / c) / (c * T(m_filmAreaAtFocus));
}

double CameraThinLens::generateRay(double3& origin, double3& direction, float weights[8],
                                   const float*, float2 raster, double2 lensSample, uint32) const {
    return trace<double, double2, double3>(origin, direction, weights, raster, lensSample);
}

float CameraThinLens::generateRayFloat(float3& origin, float3& direction, float weights[8],
                                       const float*, float2 raster, float2 lensSample,
                                       uint32) const {
    return trace<float, float2, float3>(origin, direction, weights, raster, lensSample);
}

void CameraThinLens::vignetting(float weights[8], const double3& direction, uint32) const {
    const double c = double3::dot(widened<double>(m_frame.forward), direction);
    const double b = m_naturalVignetting;
    fillWeights(weights, float((1 - b) / (c * c * c * c) + b));
}

// The direction must have unit length and not be perpendicular to the view. Neither the validity
// flag nor the cat's eye is consulted.
double CameraThinLens::importance(const double3& direction) const {
    const double c = double3::dot(widened<double>(m_frame.forward), direction);
    const double o = m_focusDistance;
    return (o / c) * (o / c) / (double(m_filmAreaAtFocus) * c);
}

bool CameraThinLens::projectToFilm(double& distance, float2& film, const double3& from,
                                   const double3& point) const {
    const double3 dir = from - point;
    distance = double3::length(dir);
    // The bound is the smallest normal double, so the division below cannot overflow. The negated
    // comparisons here and for c also reject NaN; distance is written even on failure.
    if (!(distance >= 2.2250738585072014e-308)) return false;
    const double3 u = dir * (1 / distance);
    const double3 forward = widened<double>(m_frame.forward);
    const double c = double3::dot(forward, u);
    if (!(c <= -1e-12)) return false;
    // Slides the point along its line to the lens onto the focus plane; t is negative for points
    // nearer than that plane. With the lens centre at the origin, o = 0.43 and f = 0.085, a point
    // 0.2 right at depth 0.86 lands 0.1 right, then at film x = -0.0198. Film bounds are not
    // tested here.
    const double t = double3::dot(widened<double>(m_frame.target) - point, forward) / c;
    const double3 q = point + u * t - widened<double>(m_frame.position);
    film = float2(float(double3::dot(q, widened<double>(m_frame.right)) * m_filmScale),
                  float(double3::dot(q, widened<double>(m_frame.up)) * m_filmScale));
    return true;
}

}  // namespace qm::vessa
