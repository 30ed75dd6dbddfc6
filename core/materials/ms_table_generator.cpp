#include "core/materials/ms_table_generator.h"

#include <cmath>

#include "core/materials/ms_tables.h"
#include "core/materials/optics/ggx.h"
#include "core/materials/optics/microfacet_terms.h"
#include "corelib/pcg_rng.h"

namespace qm::vessa {

namespace {

constexpr double kPi = 3.141592653589793;

// Sums of a stratified estimate, strata taken in neighbouring pairs.
struct StratifiedSum {
    double sum = 0, pairSquares = 0, first = 0;
    int count = 0;

    void add(double v) {
        sum += v;
        if (count % 2 == 0) {
            first = v;
        } else {
            pairSquares += (v - first) * (v - first);
        }
        ++count;
    }
    // Each pair read as one stratum of two samples: Var = sum of (a - b)^2 / N^2.
    MsCellEstimate estimate() const { return {sum / count, std::sqrt(pairSquares) / count}; }
};

}  // namespace

float msRowRoughness(int row) {
    return float(row) / float(kMsSide);
}

double msColumnCosine(int column) {
    return (column == 0 ? 0.5 : double(column)) / kMsSide;
}

ConductorCell measureConductorCell(int row, int column, int strataPerSide) {
    const float roughness = msRowRoughness(row);
    const float2 pair(roughness, roughness);
    const double c = msColumnCosine(column);
    const double3 wo(std::sqrt(1 - c * c), 0, c);
    const float white[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    PcgRng rng(uint64(row) * kMsSide + uint64(column));
    StratifiedSum visible, albedo;
    const double side = strataPerSide;
    for (int i = 0; i < strataPerSide; ++i) {
        for (int j = 0; j < strataPerSide; ++j) {
            const math::Vec2d u((i + rng.uniformDouble()) / side, (j + rng.uniformDouble()) / side);
            double3 m;
            ggx::sampleVisibleNormal(m, wo, pair, u);
            const double3 wi = m * (2 * double3::dot(wo, m)) - wo;
            visible.add(wi.z > 0 ? 1 : 0);
            double pdf[2];
            float weight[8] = {}, reverse[8] = {};
            ggx::reflectionTermsPair(pdf, weight, reverse, white, wi, wo, m, pair);
            albedo.add(weight[0]);
        }
    }
    return {visible.estimate(), albedo.estimate()};
}

ConductorRecord conductorRecord(const ConductorCell& cell) {
    const double m1 = (1 - cell.whiteAlbedo.mean) / kPi;
    return {float(cell.visibleReflection.mean), float(m1), float(m1 / 2)};
}

}  // namespace qm::vessa
