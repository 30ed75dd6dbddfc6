/*
 * Traces primary rays through a single glass element with two spherical faces of equal radius,
 * held in a reflecting barrel. Set-up solves for the refractive index that focuses the wanted
 * distance, then places the film, the pupil and both sphere centres along the view axis. A ray
 * starts at a film point, aims at a diaphragm sample on the pupil, and traceLens carries it
 * through the rear face, off the barrel if it strikes it, and out of the front face. Ray
 * generation works only once configure has set m_valid and setUp has made the diaphragm; it then
 * reads this state without changing it.
 */
#include "core/camera/camera_thick_lens.h"

#include <algorithm>
#include <cmath>

#include "core/image/exposure.h"
#include "corelib/log.h"

namespace qm::vessa {
namespace {

constexpr float kTwoThirds = 0.6666667f;
constexpr int kMaxBarrelReflections = 32;

// Both roots of the ray o + t d with the sphere (c, r), nearer first; false without two.
template <class T>
bool sphereRoots(T& near, T& far, const Vec3Of<T>& o, const Vec3Of<T>& d, const Vec3Of<T>& c, T r) {
    const Vec3Of<T> oc = o - c;
    const T a = Vec3Of<T>::dot(d, d), b = 2 * Vec3Of<T>::dot(d, oc);
    const T c0 = Vec3Of<T>::dot(oc, oc) - r * r;
    const T disc = b * b - 4 * a * c0;
    // A tangent ray counts as a miss, and so does a NaN. Past this test the root is positive, so q
    // cannot be zero.
    if (!(disc > 0)) return false;
    // The stable form: no cancellation between b and the root.
    const T q = b > 0 ? -T(0.5) * b - T(0.5) * std::sqrt(disc) : -T(0.5) * (b - std::sqrt(disc));
    // For o = (0, 0, -3), d = (0, 0, 1) and a unit sphere at the origin: b = -6, c0 = 8, disc = 4,
    // q = 4, hence near = 2 and far = 4.
    near = c0 / q;
    far = q / a;
    if (near > far) std::swap(near, far);
    return true;
}

// The nearer non-negative root inside (tmin, tmax), or the farther one for `second`; -1 for none.
template <class T>
T hitSphere(const Vec3Of<T>& o, const Vec3Of<T>& d, const Vec3Of<T>& c, T r, bool second,
            T tmin = 0, T tmax = std::numeric_limits<T>::max()) {
    T near, far;
    if (!sphereRoots(near, far, o, d, c, r)) return -1;
    // From inside the sphere near is negative and the far root is the exit. The limits are tested
    // after the choice: a near root at or below tmin gives -1 and does not fall back to far.
    const T t = second ? far : (near >= 0 ? near : far);
    return t >= 0 && t > tmin && t < tmax ? t : -1;
}

// Snell's law for a unit direction meeting a surface whose unit normal faces it, eta the ratio
// of the indices (from over to); false on total internal reflection.
template <class T>
bool refractThrough(Vec3Of<T>& out, const Vec3Of<T>& d, const Vec3Of<T>& n, T eta) {
    const T v = -Vec3Of<T>::dot(n, d);
    // k is the squared cosine of the refracted angle. Leaving glass of index 1.5, it turns
    // negative once the sine of incidence passes 1/1.5, at about 41.8 degrees.
    const T k = 1 - (1 - v * v) * eta * eta;
    if (k < 0) return false;
    out = n * (v * eta - std::sqrt(k)) + d * eta;
    return true;
}

}  // namespace

// Cauchy's two-term formula, with the wavelength in nanometres. It returns `index` itself at
// 589.3; index 1.5 and Abbe number 50 give about 1.5071 at 486.1 and 1.4971 at 656.3, a spread of
// (index - 1) / abbe = 0.01.
double cauchyIndex(double index, double abbe, double wavelength) {
    // 523453.78 = 1 / (1/486.1^2 - 1/656.3^2) and 2.8795666e-6 = 1/589.3^2, the F, C and d lines.
    const double b = (index - 1) / abbe * 523453.78;
    return b / (wavelength * wavelength) + (index - b * 2.8795666e-6);
}

bool CameraThickLens::update(vessa_sdk::Path cameraPath, bool interactive, bool noMainSolver) {
    LensSettings settings;
    Projection projection;
    // The order matters: setUp needs the sensor and m_lens that readCamera fills, and && skips it
    // when that fails.
    return readCamera(settings, projection, cameraPath, interactive, noMainSolver, true) &&
           setUp(settings, projection, m_lens.name());
}

bool CameraThickLens::setUp(const LensSettings& s, Projection projection, const String& lensName) {
    const CameraPlacement placed = placeCamera(s, projection, m_sensor);
    m_dispersion = s.dispersion;
    if (!configure(placed.position, placed.target, placed.upHint, placed.focalLength, s.fStop,
                   s.shutter, s.naturalVignetting, s.ev, s.exposureMode, s.radius, s.thickness,
                   s.abbe)) {
        logError("Cannot render with lens '%s': the lens cannot focus at this distance.",
                 lensName.buf());
        return false;
    }
    // Made only after configure, which computes the aperture radius.
    m_diaphragm = makeDiaphragm(m_apertureRadius, s);
    return true;
}

bool CameraThickLens::configure(const float3& position, const float3& target, const float3& upHint,
                                float focalLength, float fStop, float shutter,
                                float naturalVignetting, float ev, const String& exposureMode,
                                float radius, float thickness, float abbe) {
    // Cleared first, so that each early return leaves a camera that generates no rays.
    m_valid = false;
    m_exposureValue = ev;
    m_exposureMode = exposureMode;
    setFrame(position, target, upHint, false);
    m_focalLength = focalLength;
    m_naturalVignetting = naturalVignetting;
    m_radius = radius;
    m_abbe = abbe;
    const double o = m_focusDistance, R = radius, d = thickness;
    // The focal length that, by the thin-lens equation, images an object at distance o onto a film
    // focalLength behind the lens: o = 1 and focalLength = 0.05 give F = 1/21, about 0.0476.
    const double F = 1 / (1 / o + 1 / double(focalLength));
    // The lensmaker's equation of the symmetric element, 1/F = (n-1)(2/R - (n-1)d/(nR^2)),
    // as a quadratic in n; the larger root.
    const double disc = R * R * (4 * F * F - 4 * d * F + R * R) + 4 * F * R * R * R;
    const double scale = 1 / (2 * F * (d - 2 * R));
    const double n =
        std::max({(-(2 * d * F - 2 * F * R - R * R) + std::sqrt(disc)) * -scale,
                  (-(2 * d * F - 2 * F * R - R * R) - std::sqrt(disc)) * -scale, 1.01});
    // The focal length is worked out again from n, because the floor of 1.01 may have replaced the
    // root that gives F.
    const double K = 1 / ((2 / R - (n - 1) * d / (n * R * R)) * (n - 1));
    // Measures the object from the front principal plane instead of the front vertex, as the
    // thin-lens equation on the next line requires.
    const double oPrime = o + K * (n - 1) * d / (n * R);
    const double i = K * oPrime / (oPrime - K);
    // An object at or inside the focal length has no real image: i comes out infinite or negative.
    if (!std::isfinite(n) || !std::isfinite(K) || !std::isfinite(i) || !(i > 0) || !(K > 0))
        return false;
    m_ior = float(n);
    m_lensFocalLength = float(K);
    m_imageDistance = float(i);
    const CameraFrame& fr = m_frame;
    // The faces cross the axis at `position` (front) and `thickness` behind it (rear); each centre
    // lies one radius from its face, on the glass side.
    m_rearSphereCentre = fr.position + fr.forward * (radius - thickness);
    m_frontSphereCentre = fr.position - fr.forward * radius;
    m_barrelRadius = kTwoThirds * m_lensFocalLength;
    // Beyond this the rear face lies outside the front sphere: with radius 0.05 that sphere
    // reaches back 0.10, and a ray entering at 0.12 meets its back first. The farther root is then
    // the real front face.
    m_lensTooThick = thickness > 2 * radius;
    m_sensorCentre = fr.position - fr.forward * thickness - fr.forward * m_imageDistance;
    m_pupilCentre = fr.position - fr.forward * thickness - fr.forward * (0.01f * m_imageDistance);
    // Half of focal length over f-number, capped at the barrel radius; the cap takes over below
    // f/0.75.
    m_apertureRadius = std::min(m_lensFocalLength / fStop * 0.5f, kTwoThirds * m_lensFocalLength);
    m_exposureTime = exposureTimeOf(shutter);
    // Reduces to -focus distance / image distance, the film-to-focus-plane magnification: 1 and
    // 0.05 give -20, negative because the image is inverted.
    m_focusPlaneScale = 1 - (m_imageDistance + m_focusDistance) / m_imageDistance;
    m_filmArea = m_sensor.filmSize.y * m_sensor.filmSize.x * m_sensor.regionArea;
    m_fStop = fStop;
    m_valid = true;
    return true;
}

// Works on copies and writes origin and direction only at the end, so a blocked ray leaves both as
// they were. A wavelength of 0 means no dispersion and uses the plain index.
template <class T>
bool CameraThickLens::traceLens(Vec3Of<T>& origin, Vec3Of<T>& direction, float wavelength) const {
    using V = Vec3Of<T>;
    const T index = wavelength > 0 ? T(cauchyIndex(m_ior, m_abbe, wavelength)) : T(m_ior);
    const T r = m_radius;
    const V rearCentre = widened<T>(m_rearSphereCentre),
            frontCentre = widened<T>(m_frontSphereCentre);
    const T t = hitSphere(origin, direction, rearCentre, r, false, T(1e-12), T(1e12));
    if (t < 0) return false;
    const V x = origin + direction * t;
    const V normal = V::normalized(x - rearCentre);
    V d;
    if (!refractThrough(d, direction, normal, 1 / index)) return false;
    d = V::normalized(d);
    V o = x - normal * T(1e-9);

    const V axis = widened<T>(m_frame.forward), sensorCentre = widened<T>(m_sensorCentre);
    // Distance along the axis from the film to the front vertex.
    const T reach = V::length(widened<T>(m_frame.position) - sensorCentre);
    const T barrel = m_barrelRadius;
    for (int reflections = 0;; ++reflections) {
        // The barrel: the cylinder about the axis through the film's centre.
        const V w = o - sensorCentre;
        // Removing the axial parts turns the cylinder into a circle, and the hit into a quadratic
        // in the plane across the axis.
        const V dp = d - axis * V::dot(d, axis), wp = w - axis * V::dot(w, axis);
        const T a = V::dot(dp, dp), b = 2 * V::dot(dp, wp), c = V::dot(wp, wp) - barrel * barrel;
        T tBarrel = -1;
        // a is zero for a ray parallel to the axis, which never meets the barrel.
        if (a > 0 && b * b - 4 * a * c >= 0) {
            const T root = std::sqrt(b * b - 4 * a * c);
            const T t0 = (-b - root) / (2 * a), t1 = (-b + root) / (2 * a);
            tBarrel = t0 >= 0 ? t0 : t1;
        }
        const T tFront = hitSphere(o, d, frontCentre, r, m_lensTooThick);
        if (tBarrel < 0 && tFront < 0) return false;
        // Leaves the loop when the front face comes before the barrel or the barrel is not hit.
        if (!(tBarrel > 0 && (tFront < 0 || tBarrel < tFront))) break;
        // At most 31 reflections are followed; the next barrel hit blocks the ray.
        if (reflections + 1 >= kMaxBarrelReflections) return false;
        const V wall = o + d * tBarrel;
        const V radial = V::normalized(wp + dp * tBarrel);
        // Mirrors the direction. The radial has no axial part, so the ray's progress along the
        // axis is unchanged.
        d = d - radial * (2 * V::dot(d, radial));
        o = wall - radial * T(1e-9);
        // Drops a ray that has gone past the front vertex, the limit being stretched for its
        // slope. A ray heading back to the film has a negative cosine and so a negative limit, and
        // is dropped at once.
        if (V::length(o - sensorCentre) >= reach / V::dot(axis, d)) return false;
    }
    const T tFront = hitSphere(o, d, frontCentre, r, m_lensTooThick);
    if (tFront < 0) return false;
    const V p = o + d * tFront;
    const V surfaceNormal = V::normalized(p - frontCentre);
    // The outward normal of the front surface faces away from the ray inside the glass.
    const V facing = V::dot(surfaceNormal, d) > 0 ? V::negate(surfaceNormal) : surfaceNormal;
    V out;
    // The ratio is the index itself here, glass to air, so total internal reflection can block the
    // ray.
    if (!refractThrough(out, d, facing, index)) return false;
    origin = p - facing * T(1e-9);
    direction = V::normalized(out);
    return true;
}

template bool CameraThickLens::traceLens<float>(float3&, float3&, float) const;
template bool CameraThickLens::traceLens<double>(double3&, double3&, float) const;

double3 CameraThickLens::sensorPoint(float2 raster) const {
    const float2 s = rasterToSensor(raster);
    return widened<double>(m_sensorCentre) + widened<double>(m_frame.right) * double(s.x) +
           widened<double>(m_frame.up) * double(s.y);
}

template <class T, class Vec2>
T CameraThickLens::generate(Vec3Of<T>& origin, Vec3Of<T>& direction, float weights[8],
                            const float* wavelengths, float2 raster, Vec2 lensSample,
                            uint32 wavelengthIndex) const {
    using V = Vec3Of<T>;
    // Returns 0 for an invalid camera before the diaphragm is touched. On this and the blocked
    // return below, origin, direction and weights stay unwritten.
    if (!m_valid) return 0;
    const double3 film = sensorPoint(raster);
    double2 lens(0, 0);
    m_diaphragm->sample(lens, double2(lensSample.x, lensSample.y));
    const V s(T(film.x), T(film.y), T(film.z));
    const V a = widened<T>(m_pupilCentre) + widened<T>(m_frame.right) * T(lens.x) +
                widened<T>(m_frame.up) * T(lens.y);
    V o = s, d = V::normalized(a - s);
    // The mask keeps the index within the eight wavelengths; 0 asks traceLens for the undispersed
    // index.
    const float wavelength = m_dispersion && wavelengths ? wavelengths[wavelengthIndex & 7] : 0;
    if (!traceLens(o, d, wavelength)) return 0;
    origin = o;
    direction = d;
    fillWeights(weights, wavelengthIndex);
    const T c = V::dot(widened<T>(m_frame.forward), d);
    const T i = m_imageDistance;
    // Equals i² / (area · c³), c being the cosine to the axis after the lens: at 60 degrees it is
    // 8 times the value on the axis. importance() repeats this formula, and the two must stay in
    // step.
    return (i / c) * (i / c) / (c * T(m_filmArea));
}

double CameraThickLens::generateRay(double3& origin, double3& direction, float weights[8],
                                    const float* wavelengths, float2 raster, double2 lensSample,
                                    uint32 wavelengthIndex) const {
    return generate<double>(origin, direction, weights, wavelengths, raster, lensSample,
                            wavelengthIndex);
}

float CameraThickLens::generateRayFloat(float3& origin, float3& direction, float weights[8],
                                        const float* wavelengths, float2 raster, float2 lensSample,
                                        uint32 wavelengthIndex) const {
    return generate<float>(origin, direction, weights, wavelengths, raster, lensSample,
                           wavelengthIndex);
}

// With dispersion only the traced wavelength carries weight, and 8 keeps the sum equal to that of
// eight ones. Index 10 selects entry 2.
void CameraThickLens::fillWeights(float weights[8], uint32 wavelengthIndex) const {
    for (uint32 k = 0; k < 8; ++k)
        weights[k] = !m_dispersion ? 1.0f : (k == (wavelengthIndex & 7) ? 8.0f : 0.0f);
}

void CameraThickLens::vignetting(float weights[8], const double3&, uint32 wavelengthIndex) const {
    fillWeights(weights, wavelengthIndex);
}

// One over the area of the full aperture disc, whatever the diaphragm's shape; a radius of
// 0.003125 gives about 32,600.
double CameraThickLens::lensPdf() const {
    const float r = m_apertureRadius;
    return 1 / (3.1415927f * r * r);
}

double CameraThickLens::importance(const double3& direction) const {
    const double c = double3::dot(widened<double>(m_frame.forward), direction);
    const double i = m_imageDistance;
    return (i / c) * (i / c) / (c * double(m_filmArea));
}

// Reports no projection for any point, so projectToRaster also returns false with this lens. The
// distance is still written; the film point is not.
bool CameraThickLens::projectToFilm(double& distance, float2&, const double3& from,
                                    const double3& point) const {
    distance = double3::length(from - point);
    return false;
}

}  // namespace qm::vessa
