#pragma once

#include "corelib/string.h"
#include "nodes/framework/spectral_records.h"

// The measured optical constants of the built-in materials ("gold", "water", "bk7", ...), by the
// material names the complexIor node's type input offers.
namespace qm::vessa_sdk::nodes {

// A copy of the named material's refractive-index curve (wavelength nm, n), with capacity equal
// to its count. The name must match byte for byte; any other name gives the empty curve.
Spectrum complexIorNTable(String name);

// The same for the extinction curve (wavelength nm, k). Twelve materials have none, and its
// wavelengths need not be those of the n curve, so a consumer never pairs the two by index.
Spectrum complexIorKTable(String name);

}  // namespace qm::vessa_sdk::nodes
