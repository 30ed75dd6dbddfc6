// What the layered hits with two interfaces share: an interface's reflectance from either side,
// and the crossing of the first interface's mean plane between the slab and the viewer's side.
#pragma once

#include "core/materials/bsdf_msa.h"

namespace qm::vessa {

// The reflectance of an interface at the cosine c, from its view side or from its far side; a
// lobe with a stored index reflects into that index at all eight wavelengths, without film.
void interfaceFresnel(float (&F)[8], const BsdfMSA& bsdf, const BsdfRecord& record, float c,
                      bool fromFar);

// The index ratio inside over outside of an interface at the hero wavelength, 1 where it passes
// straight (a window, an index-matched interface) or where the ratio is not a number.
double planeRatio(const BsdfRecord& record, bool straight);

// From the slab (inner, z > 0) out through the mean plane of index ratio eta; jacobian =
// d(inner) / d(out) as solid angles. False on total internal reflection or at grazing cosines.
bool leavePlane(double3& out, double& jacobian, const double3& inner, double eta);
// The inverse: the direction in the slab that leaves along `out`.
bool enterPlane(double3& inner, double& jacobian, const double3& out, double eta);

}  // namespace qm::vessa
