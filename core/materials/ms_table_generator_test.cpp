#include "core/materials/ms_table_generator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "core/materials/ms_lookups.h"
#include "core/materials/ms_tables.h"
#include "core/testing/ms_tables_test_support.h"

namespace qm::vessa {
namespace {

// 16,384 stratified samples: a standard error near 5e-4 at the worst cells, so the 2e-3 of the
// telling values is four of them.
constexpr int kFastStrata = 128;

TEST(MsTableGenerator, VisibleReflectionShareMatchesTheTellingValues) {
    struct Case {
        int row, column;
        double share;
    };
    for (const Case c : {Case{0, 0, 1}, Case{0, 128, 1}, Case{0, 255, 1}, Case{128, 128, 0.92931},
                         Case{255, 255, 0.50447}, Case{255, 0, 0.99809}}) {
        SCOPED_TRACE(::testing::PrintToString(c.row) + "," + ::testing::PrintToString(c.column));
        const ConductorCell cell = measureConductorCell(c.row, c.column, kFastStrata);
        EXPECT_NEAR(cell.visibleReflection.mean, c.share, 2e-3);
        // A white single-scattering conductor keeps at most what leaves above.
        EXPECT_LE(cell.whiteAlbedo.mean, cell.visibleReflection.mean + 1e-12);
    }
}

// Away from grazing the share only falls as the surface roughens. At grazing it does not: it
// dips at moderate roughness and comes back near 1 at the roughest rows (0.998 at row 255,
// column 0), so those columns are left out.
TEST(MsTableGenerator, ShareDoesNotGrowWithRoughnessAwayFromGrazing) {
    for (const int column : {32, 64, 128, 200, 255}) {
        double previous = 1, previousError = 0;
        for (int row = 0; row < kMsSide; row += 15) {
            SCOPED_TRACE(::testing::PrintToString(row) + "," + ::testing::PrintToString(column));
            const MsCellEstimate e = measureConductorCell(row, column, 64).visibleReflection;
            // Neighbouring rows may differ by less than their noise: four joint errors.
            EXPECT_LE(e.mean, previous + 4 * std::hypot(e.standardError, previousError));
            previous = e.mean;
            previousError = e.standardError;
        }
    }
}

TEST(MsTableGenerator, CellsAtTheTablesSamplingAreWithinTheirErrorBudget) {
    for (const int row : {64, 160, 255}) {
        for (const int column : {0, 30, 128, 255}) {
            SCOPED_TRACE(::testing::PrintToString(row) + "," + ::testing::PrintToString(column));
            const ConductorCell cell = measureConductorCell(row, column, kMsTableStrata);
            EXPECT_LT(cell.visibleReflection.standardError, 2e-4);
            EXPECT_LT(cell.whiteAlbedo.standardError, 2e-4);
        }
    }
}

TEST(MsTableGenerator, ACellMeasuresTheSameBitsEveryTime) {
    const ConductorRecord first = conductorRecord(measureConductorCell(200, 37, 32));
    const ConductorRecord second = conductorRecord(measureConductorCell(200, 37, 32));
    EXPECT_EQ(std::memcmp(&first, &second, sizeof first), 0);
    const ConductorRecord neighbour = conductorRecord(measureConductorCell(200, 38, 32));
    EXPECT_NE(first.e, neighbour.e);
}

// White furnace: a white conductor's single-scattering albedo, measured apart from the records,
// plus what the lookup adds over the light hemisphere, is 1 in both weight forms; without the
// addition the rough ones lose clearly more.
TEST(MsTableGenerator, CompensatedWhiteConductorKeepsAllEnergy) {
    struct Cell {
        int row, column;
    };
    const Cell cells[] = {{32, 200}, {128, 128}, {200, 20}, {255, 0}, {255, 255}, {255, 60}};
    testing::FixtureBlocks blocks = testing::fixtureBlocks();
    std::vector<float> records(kMsEntries * 3, 1.0f);
    for (const Cell c : cells) {
        const ConductorRecord r =
            conductorRecord(measureConductorCell(c.row, c.column, kFastStrata));
        float* at = records.data() + 3 * (c.row * kMsSide + c.column);
        at[0] = r.e;
        at[1] = r.m1;
        at[2] = r.m2;
    }
    blocks.conductor = testing::rawBlock(records);
    ASSERT_TRUE(blocks.decode());
    for (const Cell c : cells) {
        SCOPED_TRACE(::testing::PrintToString(c.row) + "," + ::testing::PrintToString(c.column));
        // An independent measure: another stratification of the same cell.
        const double albedo = measureConductorCell(c.row, c.column, 96).whiteAlbedo.mean;
        for (const float t : {1.0f, 0.0f})
            EXPECT_NEAR(albedo + testing::whiteConductorAddition(c.row, c.column, t), 1, 0.01)
                << "t " << t;
        if (c.row == 255 && c.column > 0) EXPECT_LT(albedo, 0.9);
    }
}

}  // namespace
}  // namespace qm::vessa
