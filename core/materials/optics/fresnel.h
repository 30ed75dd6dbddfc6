// The reflectance of one interface at the eight wavelengths of a path: between two dielectrics,
// onto a conductor, between two absorbing media, or through a thin dielectric film on any of
// these. Every result lies in [0, 1].
#pragma once

#include "corelib/types.h"

namespace qm::vessa {

// The unpolarised reflectance R at the cosine of incidence cosI (non-negative) from the medium of
// index n1 + i k1 into n2 + i k2, wavelength by wavelength; a null k is 0 everywhere. The form:
// - filmThickness not 0 (and the eight wavelengths in nm given): a dielectric film of that
//   thickness (nm) and index filmIndex on the far medium, by the two-beam Airy sum per
//   polarisation; k1 and unitOutside play no part;
// - k2 with unitOutside: a conductor n2 + i k2 seen from index 1 (n1 plays no part);
// - k2 alone: a conductor of relative index (n2 + i k2) / n1;
// - k1 (with or without k2): two absorbing media, by the complex Fresnel equations;
// - neither: two dielectrics; the first wavelength's answer serves every wavelength whose pair
//   of indices equals its pair.
// Total internal reflection gives 1, equal dielectric indices 0.
void spectralFresnel(float (&R)[8], float cosI, const float (&n1)[8], const float (&n2)[8],
                     const float* k1, const float* k2, const float* wavelengths,
                     float filmThickness, float filmIndex, bool unitOutside);

// The thin-film form alone (filmThickness not 0); k2 may be null.
void thinFilmFresnel(float (&R)[8], float cosI, const float (&n1)[8], const float (&n2)[8],
                     const float* k2, const float* wavelengths, float filmThickness,
                     float filmIndex);

// F0 = ((n - 1)^2 + k^2) / ((n + 1)^2 + k^2): the reflectance of n + i k at normal incidence.
void normalReflectance8(float (&F0)[8], const float (&n)[8], const float (&k)[8]);

// The reflectance of one wavelength from index n1 into n2, with the cosine of the refracted
// direction in cosT (0 under total internal reflection, cosI for equal indices).
float fresnelDielectric(float& cosT, float cosI, float n1, float n2);

}  // namespace qm::vessa
