// The Schlick phase function of the scattering media inside layers: a cheap stand-in for
// Henyey-Greenstein of the same anisotropy g, in [-1, 1] (0 isotropic, toward 1 forward). Its
// density over the sphere of directions b scattered from a, with k the Schlick parameter of g,
// is (1 - k^2) / (4 pi (1 - k a.b)^2).
#pragma once

#include "core/geometry/ray_records.h"

namespace qm::vessa {

// A direction drawn from the phase function split at the plane z = 0: at the drawn azimuth about
// the axis, the share t of the phase function's mass below the plane, and one direction from
// each side.
struct SchlickSplitSample {
    float3 upper;
    float3 lower;
    float upperPdf = 0;  // 0 when the upper direction lies within 1e-6 of the plane or below
    float lowerPdf = 0;  // 0 when the lower direction lies within 1e-6 of the plane or above
    float t = 0;         // the lower side's share
};

struct SchlickPhase {
    // The Schlick parameter of an anisotropy: in [-0.95, 0.995] for g in [-1, 1], 0 for 0.
    static float parameter(float g);

    // The density of scattering from direction a into b (unit vectors): it peaks where b is a.
    static double eval(const double3& a, const double3& b, float g);

    // A direction about the axis from the numbers u, with its density: in single precision, and
    // with the polar angle and density in double precision.
    static float sample(float3& dir, const float3& axis, float g, float2 u);
    static double sampleDouble(double3& dir, const double3& axis, float g, const math::Vec2d& u);

    // Both sides' directions at the azimuth of u.y; returns the upper density.
    static float sampleSplit(SchlickSplitSample& out, const double3& axis, float g,
                             const math::Vec2d& u);

    // A direction from the part above the plane only: the density it returns is conditioned on
    // that part (the full one goes to pdfFull); 0 when the direction does not lie above 1e-6.
    static double sampleUpper(double& pdfFull, double3& dir, const double3& axis, float g,
                              const math::Vec2d& u);
};

}  // namespace qm::vessa
