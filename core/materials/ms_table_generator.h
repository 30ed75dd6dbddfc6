// What the multiple-scattering tables hold, measured cell by cell: row r is the perceptual
// roughness r/256, column c the view cosine c/256 (column 0 at its bin's centre, 0.5/256). Each
// cell draws GGX visible normals on n x n jittered strata from its own fixed-seed stream, so a
// cell always measures the same numbers, on any thread and in any order.
#pragma once

#include "core/geometry/ray_records.h"
#include "core/materials/ms_tables.h"

namespace qm::vessa {

struct MsCellEstimate {
    double mean = 0;
    // From the differences of neighbouring strata: an upper estimate for a stratified mean.
    double standardError = 0;
};

// One cell's conductor measures from the same samples: the share E of mirror reflections that
// leave above the surface, and the directional albedo of a white single-scattering conductor.
struct ConductorCell {
    MsCellEstimate visibleReflection;
    MsCellEstimate whiteAlbedo;
};

// The tables' sampling: 102,400 samples a cell keep the standard error below 2e-4 everywhere.
inline constexpr int kMsTableStrata = 320;

float msRowRoughness(int row);
double msColumnCosine(int column);

ConductorCell measureConductorCell(int row, int column, int strataPerSide);

// The record (E, M1, M2) of a cell. M1 x (light cosine) over the hemisphere adds pi M1, the energy
// 1 - albedo that single scattering loses; M2 = M1 / 2 adds the same without the cosine factor.
struct ConductorRecord {
    float e, m1, m2;
};
ConductorRecord conductorRecord(const ConductorCell& cell);

// One cell's dielectric measures from one set of samples: for every grid ratio G[j] and both
// sides of a rough interface between index 1 and G[j], the white single-scattering albedo, the
// reflection F plus the refraction 1 - F that the lobe evaluates at each visible normal (one
// whose mirror direction leaves above the surface, as its sampler takes them). Entry 2j is seen
// from index 1 (entering the higher index), 2j + 1 from G[j] (leaving it): the order of the
// dielectric raw blocks.
inline constexpr int kDielectricSides = 2 * kIorSlices;
struct DielectricCell {
    MsCellEstimate whiteAlbedo[kDielectricSides];
};

// The slices' sampling: 4,096 samples a cell keep the albedo's standard error below 2.5e-3 (an
// eighth of the 2 % a white slab may miss), and the run over all cells within five minutes on
// two cores.
inline constexpr int kMsDielectricStrata = 64;
inline constexpr double kMsDielectricErrorBudget = 2.5e-3;

DielectricCell measureDielectricCell(int row, int column, int strataPerSide);

// The weight the dielectric lookup adds to the lobe's value, untinted and without a cosine
// factor, on both sides of the interface alike: over the sphere 4 pi M, the energy 1 - albedo
// that single scattering loses (to a step of 2^-20).
float dielectricWeight(const MsCellEstimate& whiteAlbedo);

}  // namespace qm::vessa
