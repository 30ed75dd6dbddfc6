#pragma once

#include "core/geometry/frame.h"
#include "core/geometry/ray_records.h"
#include "corelib/math_types.h"

namespace qm::vessa {

// A ray from a light far outside the world aimed at a uniform point of the disk of radius
// `radius` through the world's centre, perpendicular to the axis from the light to the centre:
// the disk that spans the cone the world subtends. The density is that of the sampling done, by
// solid angle: the squared distance over the disk's area and the cosine between the direction
// and the axis.
struct DiskAim {
    double3 target;     // the point on the disk
    double3 direction;  // unit, from the light toward the target
    double3 axis;       // unit, from the light toward the centre
    double pdf = 0;     // 0 when the light sits on the centre
};

DiskAim aimAtDisk(const double3& from, const double3& centre, double radius, const math::Vec2d& u);

// An emitted ray of a light at `from` (its frame there) aimed by aimAtDisk: its direction, its
// origin `backOff` before the target, the power per wavelength (the cosine at the light over
// the density) and the density; 0, nothing written, when the direction is less than 1e-6 above
// the light.
double emitTowardDisk(float (&power)[8], double3& origin, double3& direction, const double3& from,
                      const Frame& frame, const math::Vec2d& u, const double3& centre,
                      double radius, double backOff);

// The density aimAtDisk gives the unit world direction `direction` from `from`: 0 for a
// direction that misses the disk.
double diskAimPdf(const double3& direction, const double3& from, const double3& centre,
                  double radius);

// The same for the direction `local` in the frame of a light at `from`: 0, as the samplers
// refuse them, for directions less than 1e-6 above the light.
double diskAimPdfFromLight(const double3& local, const Frame& frame, const double3& from,
                           const double3& centre, double radius);

}  // namespace qm::vessa
