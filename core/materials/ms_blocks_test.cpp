#include "core/materials/ms_blocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/materials/ms_lookups.h"
#include "core/materials/ms_table_generator.h"
#include "core/materials/ms_tables.h"
#include "core/materials/sampler_table_generator.h"
#include "core/testing/ms_tables_test_support.h"
#include "corelib/little_endian.h"

namespace qm::vessa {
namespace {

// The committed conductor records, E, M1, M2 at 3 (r x 256 + c).
const std::vector<float>& conductorRecords() {
    static const std::vector<float> records = [] {
        std::vector<float> out;
        uint64 offset = 0;
        const ds::Vector<unsigned char> bytes =
            unpackRawZlibBlock(msConductorBlob(), offset, kMsEntries * 12);
        if (bytes.empty() || offset != msConductorBlob().size()) return out;
        out.resize(kMsEntries * 3);
        std::memcpy(out.data(), bytes.data(), bytes.size());
        return out;
    }();
    return records;
}

float recordAt(int row, int column, int field) {
    return conductorRecords()[3 * (row * kMsSide + column) + field];
}

// The committed dielectric weights, side k's slice at k x 65,536 + r x 256 + c.
const std::vector<float>& dielectricWeights() {
    static const std::vector<float> weights = [] {
        std::vector<float> out;
        uint64 offset = 0;
        for (int k = 0; k < kDielectricSides; ++k) {
            const ds::Vector<unsigned char> bytes =
                unpackRawZlibBlock(msDielectricBlob(), offset, kMsEntries * 4);
            if (bytes.empty()) return std::vector<float>();
            out.resize(out.size() + kMsEntries);
            std::memcpy(out.data() + size_t(k) * kMsEntries, bytes.data(), bytes.size());
        }
        if (offset != msDielectricBlob().size()) out.clear();
        return out;
    }();
    return weights;
}

TEST(MsBlocks, CommittedConductorRecordsHoldTheTellingShares) {
    ASSERT_EQ(conductorRecords().size(), size_t(kMsEntries * 3));
    EXPECT_EQ(msConductorBlob().size(), msConductorBlobSize());
    for (int column = 0; column < kMsSide; ++column) EXPECT_EQ(recordAt(0, column, 0), 1);
    struct Case {
        int row, column;
        double share;
    };
    for (const Case c : {Case{128, 128, 0.92931}, Case{255, 255, 0.50447}, Case{255, 0, 0.99809}}) {
        SCOPED_TRACE(::testing::PrintToString(c.row) + "," + ::testing::PrintToString(c.column));
        EXPECT_NEAR(recordAt(c.row, c.column, 0), c.share, 2e-3);
    }
    // Each share carries a standard error below 2e-4: neighbours may cross by four joint ones.
    const double slack = 4 * std::sqrt(2.0) * 2e-4;
    // Away from grazing (where the share dips and comes back near 1 at the roughest rows).
    for (int column = 32; column < kMsSide; ++column)
        for (int row = 1; row < kMsSide; ++row)
            ASSERT_LE(recordAt(row, column, 0), recordAt(row - 1, column, 0) + slack)
                << row << "," << column;
    // Both weight forms add the same over the hemisphere.
    for (int i = 0; i < kMsEntries; ++i)
        ASSERT_EQ(conductorRecords()[3 * i + 1], 2 * conductorRecords()[3 * i + 2]) << i;
}

// The committed data is what the generator measures. Another compiler may round a direction's
// last bits otherwise and move samples across the horizon, so the records agree within four
// times their error budget of 2e-4 rather than to the bit; the lattice orders are integers and
// agree exactly.
TEST(MsBlocks, CommittedDataIsTheGeneratorsOwn) {
    ASSERT_EQ(conductorRecords().size(), size_t(kMsEntries * 3));
    for (const int i : {0, 4097, 32896, 40000, 65535}) {
        SCOPED_TRACE(i);
        const ConductorRecord r =
            conductorRecord(measureConductorCell(i / kMsSide, i % kMsSide, kMsTableStrata));
        EXPECT_NEAR(r.e, conductorRecords()[3 * i], 8e-4);
        EXPECT_NEAR(r.m1, conductorRecords()[3 * i + 1], 8e-4 / 3.14159);
        EXPECT_NEAR(r.m2, conductorRecords()[3 * i + 2], 4e-4 / 3.14159);
    }
    const ds::Vector<unsigned char>& blob = samplerTableBlob();
    EXPECT_EQ(blob.size(), samplerTableBlobSize());
    uint64 offset = 0;
    for (int table = 0; table < kSamplerTables; ++table) {
        SCOPED_TRACE(table);
        const ds::Vector<unsigned char> bytes =
            unpackRawZlibBlock(blob, offset, kSamplerTablePoints * 4);
        ASSERT_EQ(bytes.size(), uint64(kSamplerTablePoints * 4));
        const auto points = samplerTable(table);
        for (int i = 0; i < kSamplerTablePoints; ++i) {
            ASSERT_EQ(qm::impl::loadLittleEndian(bytes.data() + 4 * i, 2), points[i].x);
            ASSERT_EQ(qm::impl::loadLittleEndian(bytes.data() + 4 * i + 2, 2), points[i].y);
        }
    }
    EXPECT_EQ(offset, blob.size());
}

// As for the conductor records: within four times the albedo's error budget, carried into the
// weight.
TEST(MsBlocks, CommittedDielectricWeightsAreTheGeneratorsOwn) {
    ASSERT_EQ(dielectricWeights().size(), size_t(kMsEntries) * kDielectricSides);
    EXPECT_EQ(msDielectricBlob().size(), msDielectricBlobSize());
    const double tolerance = 4 * kMsDielectricErrorBudget / (4 * 3.141592653589793);
    for (const int i : {0, 4097, 32896, 40000, 65535}) {
        SCOPED_TRACE(i);
        const DielectricCell cell =
            measureDielectricCell(i / kMsSide, i % kMsSide, kMsDielectricStrata);
        for (int k = 0; k < kDielectricSides; ++k)
            EXPECT_NEAR(dielectricWeight(cell.whiteAlbedo[k]),
                        dielectricWeights()[size_t(k) * kMsEntries + i], tolerance)
                << k;
    }
}

// White furnace over the grid through the lookups (every other row and column, for time): the
// single-scattering albedo of a white conductor, measured anew on 32 x 32 strata (a standard
// error near 1e-3, where 16 x 16 strata still miss a narrow band of lost reflections), plus what
// msConductor adds over the light hemisphere in either weight form, is 1 within 1 %; without the
// addition the rough quarter loses clearly more.
TEST(MsBlocks, CompensatedWhiteConductorIsWhiteOverTheGrid) {
    testing::FixtureBlocks blocks = testing::fixtureBlocks();
    blocks.conductor.assign(msConductorBlob().begin(), msConductorBlob().end());
    ASSERT_TRUE(blocks.decode());
    double worst = 0, brightestRough = 0;
    for (int row = 1; row < kMsSide; row += 2) {
        for (int column = 0; column < kMsSide; column += 2) {
            const double albedo = measureConductorCell(row, column, 32).whiteAlbedo.mean;
            for (const float t : {0.0f, 1.0f})
                worst = std::max(
                    worst, std::fabs(albedo + testing::whiteConductorAddition(row, column, t) - 1));
            if (row >= 192) brightestRough = std::max(brightestRough, albedo);
        }
    }
    EXPECT_LT(worst, 0.01);
    EXPECT_LT(brightestRough, 0.95);
}

// White furnace of a slab over the grid through the lookups (every sixteenth row and column and
// the last ones, both sides of every grid ratio, for time): the albedo measured anew on 32 x 32
// strata (a standard error near 3e-3 at the worst cells) plus the lookup's addition over the
// sphere is 1 within 2 %; without it the roughest cells lose far more.
TEST(MsBlocks, CompensatedWhiteDielectricSlabIsWhiteOverTheGrid) {
    ASSERT_TRUE(decodeMsTables(msConductorBlob(), msDielectricBlob()));
    std::vector<int> rows, columns;
    for (int i = 0; i < kMsSide; i += 16) {
        rows.push_back(i + 1);
        columns.push_back(i);
    }
    rows.push_back(kMsSide - 1);
    columns.push_back(kMsSide - 1);
    double worst = 0, darkestRough = 1;
    std::string worstCell;
    for (const int row : rows) {
        for (const int column : columns) {
            const DielectricCell cell = measureDielectricCell(row, column, 32);
            for (int k = 0; k < kDielectricSides; ++k) {
                const double albedo = cell.whiteAlbedo[k].mean;
                const double miss =
                    std::fabs(albedo + testing::whiteDielectricAddition(row, column, k) - 1);
                if (miss > worst) {
                    worst = miss;
                    worstCell = std::to_string(row) + "," + std::to_string(column) + " side " +
                                std::to_string(k);
                }
                if (row == kMsSide - 1) darkestRough = std::min(darkestRough, albedo);
            }
        }
    }
    EXPECT_LT(worst, 0.02) << worstCell;
    EXPECT_LT(darkestRough, 0.6);
}

}  // namespace
}  // namespace qm::vessa
