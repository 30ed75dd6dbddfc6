// The closed forms of the clear-sky model (Hosek and Wilkie 2012) and of its solar radiance with
// limb darkening (2013), over the states of core/world/hosek_state.h. Read-only: every render
// thread calls them at once.
#pragma once

#include <array>

#include "core/world/hosek_state.h"
#include "corelib/types.h"

namespace qm::vessa {

struct SkyModelData;

// The terms of a view that every channel and wavelength share.
struct SkyView {
    SkyView(double theta, double gamma);

    double cosTheta, rootCosTheta, gamma, cosGamma;
};

// The sky's spectral radiance at `wavelength` nm for a view `theta` from the zenith and `gamma`
// from the sun (radians): linear between the two channels around the wavelength, 0 outside
// 320..760 nm, never negative.
double hosekSkyRadiance(const HosekState& state, double theta, double gamma, double wavelength);
// The same for a view's shared terms, which a caller of several wavelengths computes once.
double hosekSkyRadiance(const HosekState& state, const SkyView& view, double wavelength);

// The solar disk's radiance for the sun at `elevation` (radians) seen `gamma` from its centre, at
// each of eight wavelengths with the state of its spectral bin.
void hosekSunRadiance8(const SkyModelData& model, const std::array<HosekState, 256>& states,
                       float (&out)[8], const float (&wavelengths)[8], const uint32 (&bins)[8],
                       double elevation, double gamma);

}  // namespace qm::vessa
