#pragma once

#include <cmath>

#include "core/geometry/ray_records.h"

namespace qm::vessa {

// An orthonormal shading frame. A local direction (x, y, z) is x along the normal and y, z
// along the tangent and the bitangent.
struct Frame {
    float3 normal;
    float3 tangent;
    float3 bitangent;

    // Any frame about a unit normal: the tangent lies in the plane of the normal's larger of x
    // and y with z, which never degenerates.
    static void fromNormal(Frame& frame, const float3& n) {
        float3 tangent;
        if (std::fabs(n.x) >= std::fabs(n.y))
            tangent = float3(n.z, 0, -n.x) * (1 / std::sqrt(n.x * n.x + n.z * n.z));
        else
            tangent = float3(0, n.z, -n.y) * (1 / std::sqrt(n.y * n.y + n.z * n.z));
        frame = {n, tangent, float3::cross(n, tangent)};
    }

    // The hint made perpendicular to the normal; a hint (nearly) parallel to it gives
    // fromNormal's frame.
    static void fromNormalTangent(Frame& frame, const float3& n, const float3& hint) {
        fromBitangent(frame, n, float3::cross(hint, n));
    }

    // As fromNormalTangent, the bitangent turned by the handedness sign in the tangent's w.
    static void fromNormalTangentSign(Frame& frame, const float3& n, const float4& tangent) {
        fromBitangent(frame, n,
                      float3::cross(float3(tangent.x, tangent.y, tangent.z), n) * tangent.w);
    }

    // The unit world direction a n + b c t + b d s in double; with a = cos theta, b = sin theta,
    // c = cos phi, d = sin phi, the direction at polar angle theta about the normal.
    void toWorld(double3& out, double a, double b, double c, double d) const {
        out = double3::normalized(wide(normal) * a + wide(tangent) * (b * c) +
                                  wide(bitangent) * (b * d));
    }

private:
    static void fromBitangent(Frame& frame, const float3& n, const float3& c) {
        const float length = float3::length(c);
        if (!(length >= 1e-6f)) {
            fromNormal(frame, n);
            return;
        }
        const float3 bitangent = c * (1 / length);
        frame = {n, float3::cross(n, bitangent), bitangent};
    }
};

// The direction refracted through a surface of unit normal n from the unit direction d, both on
// the same side (d points away from the surface), for the index ratio eta (the side of d over the
// far side): with k = 1 - (1 - (n.d)^2) eta^2, n ((n.d) eta - sqrt k) - d eta. Under total
// internal reflection (k < 0) the mirror direction 2 (n.d) n - d instead, and false.
template <class T>
bool refract(math::VecT<3, T>& out, const math::VecT<3, T>& d, const math::VecT<3, T>& n, T eta) {
    const T c = math::VecT<3, T>::dot(n, d);
    const T k = 1 - (1 - c * c) * eta * eta;
    if (k < 0) {
        out = n * (2 * c) - d;
        return false;
    }
    out = n * (c * eta - std::sqrt(k)) - d * eta;
    return true;
}

}  // namespace qm::vessa
