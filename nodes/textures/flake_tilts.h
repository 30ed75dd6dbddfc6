#pragma once

#include "corelib/math_types.h"
#include "nodes/textures/cell_random.h"

// The tangent-space normals of metallic flakes, from a flake cell's random stream: tilted about
// the surface normal by a von Mises-Fisher distribution, or by the cell's noise directly.
namespace qm::vessa_sdk::nodes {

// The concentration of the von Mises-Fisher tilts for a deviation in [0, 1]: 500000.25 at 0 (no
// tilt to speak of), about 690 at 0.1, 6.84 at 0.5 and 0.465 at 1.
float flakeConcentration(double deviation);

// A direction of the von Mises-Fisher distribution about (0, 0, 1) with concentration `kappa`,
// from two stream values: r2 picks the cosine by the inverse of its distribution, in the form
// that stays accurate for large concentrations (W. Jakob, "Numerically stable sampling of the
// von Mises-Fisher distribution on S^2", 2012), and r1 the angle about the normal.
math::Vec3 vonMisesFisherTilt(uint32 r1, uint32 r2, float kappa);

// The cell-noise tilt: the next three fractions of `stream` as a direction of the upper
// half-space, blended with (0, 0, 1) by 1 - deviation; not normalised.
math::Vec3 cellNoiseTilt(cells::CellStream& stream, double deviation);

}  // namespace qm::vessa_sdk::nodes
