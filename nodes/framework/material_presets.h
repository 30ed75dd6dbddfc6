#pragma once

#include "corelib/hash_map.h"
#include "corelib/math_types.h"
#include "corelib/string.h"

// The preset values that material preparations look up by name.
namespace qm::vessa_sdk::nodes {

// The display colour of a complexIor preset, by exact name (so "Gold" is not "gold"); grey for
// any name outside the table.
math::Rgba& complexIorPresetColor(math::Rgba& out, String name);

// A quickMaterial gem: its index of refraction and transmittance. A new value is the one a
// missing name gives.
struct GemPreset {
    double ior = 2.42;
    math::Rgba transmittance{1.0, 1.0, 1.0, 1.0};
};
using GemPresets = ds::HashMap<String, GemPreset>;

// The preset stored under `name`, or the missing-name value.
const GemPreset& gemPreset(const GemPresets& presets, const String& name);

}  // namespace qm::vessa_sdk::nodes
