#include "core/materials/ms_table_generator.h"

#include <cmath>

#include "core/materials/ms_tables.h"
#include "core/materials/optics/fresnel.h"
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

// A cell's view direction and its stream of jittered strata of visible normals.
struct CellSampler {
    float2 roughness;
    double3 wo;
    PcgRng rng;
    double side;

    CellSampler(int row, int column, uint64 stream, int strataPerSide)
        : roughness(msRowRoughness(row), msRowRoughness(row)), rng(stream), side(strataPerSide) {
        const double c = msColumnCosine(column);
        wo = double3(std::sqrt(1 - c * c), 0, c);
    }
    // The visible normal of stratum (i, j), jittered within it. The jitter along j is drawn
    // first, in the order the committed data was made in: the order of a call's arguments is
    // each compiler's own.
    double3 normal(int i, int j) {
        const double jitterJ = rng.uniformDouble();
        const double jitterI = rng.uniformDouble();
        const math::Vec2d u((i + jitterI) / side, (j + jitterJ) / side);
        double3 m;
        ggx::sampleVisibleNormal(m, wo, roughness, u);
        return m;
    }
};

const float kWhiteFresnel[8] = {1, 1, 1, 1, 1, 1, 1, 1};

// What a white dielectric between etaView (wo's side) and etaFar returns at the visible normal
// m, d = wo.m: the reflection's F x G1 (G1 of the mirror direction given) and, where the
// evaluation takes the refraction, its weight (1 - F) x G1 from the lobe code. The evaluation
// takes a refraction below the surface, away from wo, whose reverse mirror (of the refracted
// direction's opposite about m) lies above the surface.
double whiteInterface(const CellSampler& cell, const double3& m, double d, float mirrorMasking,
                      float etaView, float etaFar) {
    float cosT = 0;
    const float reflectance = fresnelDielectric(cosT, float(d), etaView, etaFar);
    double albedo = double(reflectance) * mirrorMasking;
    const double eta = double(etaView) / etaFar;
    const double k = 1 - (1 - d * d) * eta * eta;
    if (k < 0) return albedo;  // total internal reflection
    const double3& wo = cell.wo;
    const double3 t = m * (d * eta - std::sqrt(k)) - wo * eta;
    const double back = -double3::dot(m, t);
    if (!(t.z < -1e-6) || double3::dot(wo, t) > 0 || !(2 * back * m.z + t.z >= 1e-6)) return albedo;
    const float F[8] = {reflectance, reflectance, reflectance, reflectance,
                        reflectance, reflectance, reflectance, reflectance};
    double pdf[2];
    float weight[8] = {}, reverse[8] = {};
    ggx::transmissionTermsPair(pdf, weight, reverse, F, t, wo, m, cell.roughness, etaView, etaFar);
    return albedo + weight[0];
}

}  // namespace

float msRowRoughness(int row) {
    return float(row) / float(kMsSide);
}

double msColumnCosine(int column) {
    return (column == 0 ? 0.5 : double(column)) / kMsSide;
}

ConductorCell measureConductorCell(int row, int column, int strataPerSide) {
    CellSampler cell(row, column, uint64(row) * kMsSide + uint64(column), strataPerSide);
    StratifiedSum visible, albedo;
    for (int i = 0; i < strataPerSide; ++i) {
        for (int j = 0; j < strataPerSide; ++j) {
            const double3 m = cell.normal(i, j);
            const double3 wi = m * (2 * double3::dot(cell.wo, m)) - cell.wo;
            visible.add(wi.z > 0 ? 1 : 0);
            double pdf[2];
            float weight[8] = {}, reverse[8] = {};
            ggx::reflectionTermsPair(pdf, weight, reverse, kWhiteFresnel, wi, cell.wo, m,
                                     cell.roughness);
            albedo.add(weight[0]);
        }
    }
    return {visible.estimate(), albedo.estimate()};
}

ConductorRecord conductorRecord(const ConductorCell& cell) {
    const double m1 = (1 - cell.whiteAlbedo.mean) / kPi;
    return {float(cell.visibleReflection.mean), float(m1), float(m1 / 2)};
}

DielectricCell measureDielectricCell(int row, int column, int strataPerSide) {
    // Streams of their own, apart from the conductor cells'.
    CellSampler cell(row, column, uint64(kMsEntries) + uint64(row) * kMsSide + uint64(column),
                     strataPerSide);
    const float(&grid)[kIorSlices] = msIorGrid();
    StratifiedSum sums[kDielectricSides];
    for (int i = 0; i < strataPerSide; ++i) {
        for (int j = 0; j < strataPerSide; ++j) {
            const double3 m = cell.normal(i, j);
            const double d = double3::dot(cell.wo, m);
            const double3 mirror = m * (2 * d) - cell.wo;
            // The lobe's sampler draws again for a normal whose mirror leaves below: it gives
            // nothing on either side.
            const bool taken = m.z >= 1e-6 && d >= 1e-6 && mirror.z >= 1e-6;
            float masking = 0;
            if (taken) {
                double pdf[2];
                float weight[8] = {}, reverse[8] = {};
                ggx::reflectionTermsPair(pdf, weight, reverse, kWhiteFresnel, mirror, cell.wo, m,
                                         cell.roughness);
                masking = weight[0];
            }
            for (int k = 0; k < kDielectricSides; ++k) {
                const float g = grid[k / 2];
                const bool entering = k % 2 == 0;
                sums[k].add(taken ? whiteInterface(cell, m, d, masking, entering ? 1.0f : g,
                                                   entering ? g : 1.0f)
                                  : 0.0);
            }
        }
    }
    DielectricCell out;
    for (int k = 0; k < kDielectricSides; ++k) out.whiteAlbedo[k] = sums[k].estimate();
    return out;
}

float dielectricWeight(const MsCellEstimate& whiteAlbedo) {
    // In steps of 2^-20, a hundredth of the weight's noise, so that the slices compress.
    constexpr double kStep = 1.0 / (1 << 20);
    return float(std::round((1 - whiteAlbedo.mean) / (4 * kPi) / kStep) * kStep);
}

}  // namespace qm::vessa
