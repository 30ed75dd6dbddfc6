#include "core/materials/ms_table_generator.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// ---- The dielectric slices ----

// A smooth interface (row 0, one normal) reflects F and refracts 1 - F, or reflects everything
// beyond the critical angle: from either side of every grid ratio the albedo is 1.
TEST(MsTableGenerator, SmoothDielectricReflectsAndRefractsEverything) {
    for (const int column : {0, 40, 128, 255}) {
        const DielectricCell cell = measureDielectricCell(0, column, 4);
        for (int k = 0; k < kDielectricSides; ++k)
            EXPECT_NEAR(cell.whiteAlbedo[k].mean, 1, 1e-6) << column << "," << k;
    }
}

TEST(MsTableGenerator, DielectricCellsAtTheTablesSamplingAreWithinTheirErrorBudget) {
    for (const int row : {64, 160, 255}) {
        for (const int column : {0, 30, 128, 255}) {
            SCOPED_TRACE(::testing::PrintToString(row) + "," + ::testing::PrintToString(column));
            const DielectricCell cell = measureDielectricCell(row, column, kMsDielectricStrata);
            for (int k = 0; k < kDielectricSides; ++k)
                EXPECT_LT(cell.whiteAlbedo[k].standardError, kMsDielectricErrorBudget) << k;
        }
    }
}

TEST(MsTableGenerator, ADielectricCellMeasuresTheSameBitsEveryTime) {
    const DielectricCell first = measureDielectricCell(200, 37, 16);
    const DielectricCell second = measureDielectricCell(200, 37, 16);
    EXPECT_EQ(std::memcmp(&first, &second, sizeof first), 0);
    const DielectricCell neighbour = measureDielectricCell(200, 38, 16);
    EXPECT_NE(first.whiteAlbedo[9].mean, neighbour.whiteAlbedo[9].mean);
}

// White furnace of a slab: its faces are the interface seen from either side, and when each side
// keeps all energy so does the slab, whatever the walk between its faces. The albedo measured
// apart from the weights (another stratification) plus what the lookup adds over the sphere is
// 1 within 2 % from both sides of every grid ratio; without the addition rough ones lose
// clearly more.
TEST(MsTableGenerator, CompensatedWhiteDielectricSlabKeepsAllEnergy) {
    struct Cell {
        int row, column;
    };
    const Cell cells[] = {{16, 100}, {128, 128}, {200, 20}, {255, 0}, {255, 255}, {255, 60}};
    testing::FixtureBlocks blocks = testing::fixtureBlocks();
    std::vector<std::vector<float>> slices(kDielectricSides, std::vector<float>(kMsEntries, 0));
    for (const Cell c : cells) {
        const DielectricCell cell = measureDielectricCell(c.row, c.column, 48);
        for (int k = 0; k < kDielectricSides; ++k)
            slices[k][c.row * kMsSide + c.column] = dielectricWeight(cell.whiteAlbedo[k]);
    }
    for (int k = 0; k < kDielectricSides; ++k) blocks.dielectric[k] = testing::rawBlock(slices[k]);
    ASSERT_TRUE(blocks.decode());
    for (const Cell c : cells) {
        SCOPED_TRACE(::testing::PrintToString(c.row) + "," + ::testing::PrintToString(c.column));
        const DielectricCell anew = measureDielectricCell(c.row, c.column, 40);
        double darkest = 1;
        for (int k = 0; k < kDielectricSides; ++k) {
            const double albedo = anew.whiteAlbedo[k].mean;
            EXPECT_NEAR(albedo + testing::whiteDielectricAddition(c.row, c.column, k), 1, 0.02)
                << "side " << k;
            darkest = std::min(darkest, albedo);
        }
        if (c.row == 255) EXPECT_LT(darkest, 0.9);
    }
}

}  // namespace
}  // namespace qm::vessa
