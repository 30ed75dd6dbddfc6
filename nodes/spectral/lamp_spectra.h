#pragma once

#include "corelib/string.h"
#include "nodes/framework/spectral_records.h"

// The built-in studio lamp spectra, by preset name.
namespace qm::vessa_sdk::nodes {

// A copy of the named preset's 101 pairs (wavelength nm, radiance), 380 to 780 nm in 4 nm steps,
// with capacity 101; the name is compared ignoring ASCII letter case. Any other name gives the
// empty vector.
Spectrum lampSpdPreset(String name);

// The same pairs copied into `curve`, which keeps its room when it already holds 101 pairs (a
// node's record prepared again); false, with `curve` emptied, for any other name.
bool copyLampSpdPreset(const String& name, Spectrum& curve);

// What a preset's values measure: "radiance", for any name.
String lampSpdPresetQuantity(String name);

}  // namespace qm::vessa_sdk::nodes
