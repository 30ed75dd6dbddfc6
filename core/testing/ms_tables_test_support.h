// Blocks of the multiple-scattering tables made by a test or benchmark, and tables decoded from
// blocks whose every entry tells where it was read: E = 1 / (1 + i) so that a lookup's 1/E is 1 +
// i, the two conductor weights in [1, 2) and [2, 3), dielectric raw block b in [3 + b, 4 + b).
#pragma once

#include <cmath>
#include <vector>

#include "core/materials/ms_lookups.h"
#include "core/materials/ms_table_generator.h"
#include "core/materials/ms_tables.h"

namespace qm::vessa::testing {

inline float fixtureE(int i) {
    return 1.0f / float(1 + i);
}
inline float fixtureM1(int i) {
    return 1 + float(i) / kMsEntries;
}
inline float fixtureM2(int i) {
    return 2 + float(i) / kMsEntries;
}
inline float fixtureSlice(int block, int i) {
    return float(3 + block) + float(i) / kMsEntries;
}

// One raw block of the values; `digit` replaces the compression digit "1".
inline std::vector<unsigned char> rawBlock(const std::vector<float>& values, char digit = '1') {
    const ds::Vector<unsigned char> packed = packRawZlibBlock(values.data(), values.size() * 4);
    std::vector<unsigned char> out(packed.begin(), packed.end());
    out[1] = static_cast<unsigned char>(digit);
    return out;
}

inline ds::Vector<unsigned char> toVector(const std::vector<unsigned char>& bytes) {
    return ds::Vector<unsigned char>(bytes.data(), bytes.data() + bytes.size());
}

// The telling blocks: the conductor records and the 32 dielectric raw blocks, each of which
// tests may change before joining them.
struct FixtureBlocks {
    std::vector<unsigned char> conductor;
    std::vector<std::vector<unsigned char>> dielectric;

    FixtureBlocks() {
        std::vector<float> records;
        records.reserve(kMsEntries * 3);
        for (int i = 0; i < kMsEntries; ++i) {
            records.push_back(fixtureE(i));
            records.push_back(fixtureM1(i));
            records.push_back(fixtureM2(i));
        }
        conductor = rawBlock(records);
        std::vector<float> slice(kMsEntries);
        for (int b = 0; b < 2 * kIorSlices; ++b) {
            for (int i = 0; i < kMsEntries; ++i) slice[i] = fixtureSlice(b, i);
            dielectric.push_back(rawBlock(slice));
        }
    }
    ds::Vector<unsigned char> joinedDielectric() const {
        std::vector<unsigned char> all;
        for (const std::vector<unsigned char>& block : dielectric)
            all.insert(all.end(), block.begin(), block.end());
        return toVector(all);
    }
    bool decode() const { return decodeMsTables(toVector(conductor), joinedDielectric()); }
};

// Made once per program: compressing eight megabytes takes a while.
inline const FixtureBlocks& fixtureBlocks() {
    static const FixtureBlocks blocks;
    return blocks;
}

// What msConductor adds for a white colour over the light hemisphere, at cell (row, column) of
// the built tables in the blend t. The addition does not depend on the light's azimuth: a
// midpoint rule in its cosine with the solid angle 2 pi d(cos), exact for both weight forms.
inline double whiteConductorAddition(int row, int column, float t) {
    constexpr int kSteps = 32;
    const float white[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    const float r = msRowRoughness(row), c = float(msColumnCosine(column));
    const float3 view(std::sqrt(1 - c * c), 0, c);
    double added = 0;
    for (int k = 0; k < kSteps; ++k) {
        const float z = (k + 0.5f) / kSteps;
        float value[8] = {};
        msConductor(value, white, float3(std::sqrt(1 - z * z), 0, z), view, float2(r, r), t);
        added += value[0] * 2 * 3.141592653589793 / kSteps;
    }
    return added;
}

// What msDielectric adds for multiple scattering over the sphere of light directions at cell
// (row, column) of side k of the built tables (2j: seen from index 1 onto grid ratio j, 2j + 1:
// from that ratio's side). The lookup reads the view's column alone, so the addition is the same
// for every light direction: 4 pi times one. A ratio just below G[j] reads slice j, the slice of
// the grid's first value above it.
inline double whiteDielectricAddition(int row, int column, int k) {
    const float r = msRowRoughness(row), c = float(msColumnCosine(column));
    const float3 view(std::sqrt(1 - c * c), 0, c);
    const float ratio = msIorGrid()[k / 2] * 0.9999f;
    float value[8] = {};
    const bool entering = k % 2 == 0;
    msDielectric(value, float3(-view.x, 0, -view.z), view, float2(r, r), entering ? 1 : ratio,
                 entering ? ratio : 1, 0, 1, true);
    return 4 * 3.141592653589793 * value[0];
}

}  // namespace qm::vessa::testing
