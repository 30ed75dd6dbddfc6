#include "core/materials/optics/schlick_phase.h"

#include <algorithm>
#include <cmath>

#include "core/geometry/frame.h"

namespace qm::vessa {

namespace {

constexpr double kFourPi = 12.566370614359172;

// The cosine of the polar angle about the axis at the value u of the sampling variable: the
// inverse of the distribution of cos theta, -1 at u = 0 and 1 at u = 1.
template <class T>
T polarCosine(T k, T u) {
    return (2 * u + k - 1) / (2 * k * u - k + 1);
}

template <class T>
T density(T k, T cosTheta) {
    const T c = 1 - k * cosTheta;
    return (1 - k * k) / (T(kFourPi) * c * c);
}

Frame frameOf(const double3& axis) {
    Frame frame;
    Frame::fromNormal(frame, narrow(axis));
    return frame;
}

// The single-precision direction at polar cosine c and azimuth (cos, sin) in the frame.
float3 directionInFrame(const Frame& frame, float c, float cosPhi, float sinPhi) {
    const float s = std::sqrt(std::max(1 - c * c, 0.0f));
    return float3::normalized(frame.normal * c + frame.tangent * (s * cosPhi) +
                              frame.bitangent * (s * sinPhi));
}

// The value of the sampling variable at which the direction drawn at azimuth (cos, sin) crosses
// the plane z = 0, kept inside (0, 1).
double lowerShare(const Frame& frame, double k, float cosPhi, float sinPhi) {
    const double a = double(cosPhi) * frame.tangent.z + double(sinPhi) * frame.bitangent.z;
    const double l = std::sqrt(a * a + double(frame.normal.z) * frame.normal.z);
    const double t = (k * a + l - k * l - a) * 0.5 / (k * a + l);
    if (!(t >= 1e-16)) return 1e-16;
    return std::min(t, 0.9999999999999999);
}

// What both split draws fix first: the parameter, the axis' frame, the azimuth of u.y and the
// lower share at it.
struct SplitAzimuth {
    float k;
    Frame frame;
    float cosPhi, sinPhi;
    double t;

    SplitAzimuth(const double3& axis, float g, double uy)
        : k(SchlickPhase::parameter(g)), frame(frameOf(axis)) {
        const float phi = 6.2831853f * float(uy);
        cosPhi = std::cos(phi);
        sinPhi = std::sin(phi);
        t = lowerShare(frame, k, cosPhi, sinPhi);
    }
};

}  // namespace

float SchlickPhase::parameter(float g) {
    const float h = 0.9381f * g;
    const float k0 = (1.55f - 0.55f * h * h) * h;
    if (k0 >= 0) return 0.995f * (1 - (1 - k0) * (1 - k0));
    return std::max((0.95f * k0 + 1) * (0.95f * k0 + 1) - 1, -0.95f);
}

double SchlickPhase::eval(const double3& a, const double3& b, float g) {
    return density(double(parameter(g)), double3::dot(a, b));
}

float SchlickPhase::sample(float3& dir, const float3& axis, float g, float2 u) {
    const float k = parameter(g);
    const float phi = 6.2831853f * u.y;
    const float c = polarCosine(k, u.x);
    Frame frame;
    Frame::fromNormal(frame, axis);
    dir = directionInFrame(frame, c, std::cos(phi), std::sin(phi));
    return density(k, c);
}

double SchlickPhase::sampleDouble(double3& dir, const double3& axis, float g,
                                  const math::Vec2d& u) {
    const double k = parameter(g);
    const float phi = 6.2831853f * float(u.y);
    const double c = polarCosine(k, u.x);
    const double s = std::sqrt(std::max(1 - c * c, 0.0));
    frameOf(axis).toWorld(dir, c, s, std::cos(phi), std::sin(phi));
    return density(k, c);
}

float SchlickPhase::sampleSplit(SchlickSplitSample& out, const double3& axis, float g,
                                const math::Vec2d& u) {
    const SplitAzimuth at(axis, g, u.y);
    const float k = at.k;
    const double t = at.t;
    const float upperCos = polarCosine(k, float((1 - t) * u.x + t));
    const float lowerCos = polarCosine(k, float(t * u.x));
    out.upper = directionInFrame(at.frame, upperCos, at.cosPhi, at.sinPhi);
    out.lower = directionInFrame(at.frame, lowerCos, at.cosPhi, at.sinPhi);
    out.upperPdf = out.upper.z < 1e-6f || t >= 0.99999994 ? 0 : density(k, upperCos);
    out.lowerPdf = out.lower.z > -1e-6f || t < 1e-16 ? 0 : density(k, lowerCos);
    out.t = float(t);
    return out.upperPdf;
}

double SchlickPhase::sampleUpper(double& pdfFull, double3& dir, const double3& axis, float g,
                                 const math::Vec2d& u) {
    const SplitAzimuth at(axis, g, u.y);
    const double k = at.k;
    const double c = polarCosine(k, (1 - at.t) * u.x + at.t);
    at.frame.toWorld(dir, c, std::sqrt(std::max(1 - c * c, 0.0)), at.cosPhi, at.sinPhi);
    pdfFull = density(k, c);
    return dir.z < 1e-6 ? 0 : pdfFull / (1 - at.t);
}

}  // namespace qm::vessa
