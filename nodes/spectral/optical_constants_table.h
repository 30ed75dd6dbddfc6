#pragma once

#include "corelib/math_types.h"

// The built-in materials' optical constants as the generator writes them
// (tools/tables/optical_constants.py), constant-initialised so that no lookup builds or locks.
namespace qm::vessa_sdk::nodes {

// One material's curve: `count` pairs (wavelength nm, value), wavelengths strictly increasing.
struct OpticalConstantCurve {
    const char* material;
    const math::Vec2d* pairs;
    int count;
};

constexpr int kRefractiveIndexMaterials = 37;
constexpr int kExtinctionMaterials = 25;

// In the order of the complexIor node's material names; a material appears once per table.
extern const OpticalConstantCurve kRefractiveIndexCurves[kRefractiveIndexMaterials];
extern const OpticalConstantCurve kExtinctionCurves[kExtinctionMaterials];

}  // namespace qm::vessa_sdk::nodes
