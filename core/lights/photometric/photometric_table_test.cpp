/*
 * Checks table lookups in three ways: against an outside script, against their own symmetry, and
 * on tiny tables built in memory. For the script, each fixture is loaded into a table and also
 * read again by the file readers, which supply the measured angles to sample at. The samples go as
 * JSON through a temporary file to the script, and a result of 0 is a pass. The other tests
 * compare lookups with each other or with bounds known from the values put in.
 */
#include "core/lights/photometric/photometric_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/lights/photometric/ies_file.h"
#include "core/lights/photometric/ldt_file.h"
#include "core/lights/photometric/photometric_loader.h"
#include "core/testing/oracle_test_support.h"
#include "corelib/testing/file_test_support.h"

namespace qm::vessa {
namespace {

// Fixture angles are in degrees while lookups take radians.
constexpr float kRadiansPerDegree = 0.017453292f;

std::string photometricFixture(const std::string& name) {
    return std::string(VESSA_PHOTOMETRIC_TESTDATA) + "/files/" + name;
}

// Uses EXPECT because gtest's ASSERT macros return without a value and so cannot stand in a
// function that returns a table. After a failed load the caller still goes on with whatever the
// table holds.
PhotometricTable loaded(const std::string& name) {
    PhotometricTable table;
    EXPECT_TRUE(PhotometricLoader::load(table, String(photometricFixture(name).c_str()))) << name;
    return table;
}

// The measured angles of a fixture: its vertical angles and the horizontal angles of its rows,
// in degrees.
void measuredAngles(const std::string& name, std::vector<float>& vertical,
                    std::vector<float>& horizontal) {
    String error, warning;
    const String path(photometricFixture(name).c_str());
    if (name.ends_with(".ldt")) {
        LdtFile file;
        // A failed ASSERT leaves only this function, so the caller goes on with the angle lists as
        // they then are.
        ASSERT_TRUE(LdtFile::read(path, error, warning, file));
        vertical = file.gammaAngles;
        // Planes count from 1 and may run past planeCount, where the remainder wraps to the start:
        // with 24 planes, plane 25 reads index 0 again.
        for (int32 plane = file.firstPlane; plane <= file.lastPlane; ++plane)
            horizontal.push_back(file.planeAngles[size_t((plane - 1) % file.planeCount)]);
    } else {
        IesFile file;
        ASSERT_TRUE(IesFile::read(path, error, warning, file));
        vertical = file.verticalAngles;
        horizontal = file.horizontalAngles;
    }
}

TEST(PhotometricLookup, MatchesTheFileAndNumpysInterpolation) {
    const char* const fixtures[] = {
        "lm63_1986.ies", "lm63_1995.ies", "lm63_2002.ies", "bilateral.ies", "lambert.ies",
        "isym0.ldt",     "isym1.ldt",     "isym2.ldt",     "isym3.ldt",     "isym4.ldt"};
    // The constant seed gives the same random points on each run, so a failure can be repeated.
    std::mt19937 random(122);
    std::uniform_real_distribution<float> unit(0, 1);
    std::ostringstream json;
    // Nine significant digits are enough to read any float back unchanged.
    json.precision(9);
    json << "[";
    for (const char* name : fixtures) {
        SCOPED_TRACE(name);
        const PhotometricTable table = loaded(name);
        std::vector<float> vertical, horizontal;
        measuredAngles(name, vertical, horizontal);
        // Compares pointers, not text: `name` is copied from the array, so it equals fixtures[0]
        // on the first pass only, the one that needs no comma before it.
        json << (name == fixtures[0] ? "" : ",") << "{\"file\": \"" << photometricFixture(name)
             << "\", \"samples\": [";
        bool first = true;
        const auto sample = [&](float theta, float phi) {
            json << (first ? "" : ",") << "[" << theta << "," << phi << ","
                 << table.lookup(theta, phi) << "]";
            first = false;
        };
        // Every measured pair below the last vertical angle, and the points between them.
        for (size_t h = 0; h < horizontal.size(); ++h) {
            // Stops one short of the last vertical angle, where a lookup gives 0 instead of the
            // measured value; this also keeps v + 1 inside the list for the midpoint below.
            for (size_t v = 0; v + 1 < vertical.size(); ++v) {
                // Brings any plane angle from -360 up into [0, 360), the range lookup expects: -90
                // becomes 270 and 360 becomes 0.
                const float phi = std::fmod(horizontal[h] + 360, 360) * kRadiansPerDegree;
                sample(vertical[v] * kRadiansPerDegree, phi);
                // The last row has no next row to take a midpoint with.
                if (h + 1 < horizontal.size())
                    sample((vertical[v] + vertical[v + 1]) / 2 * kRadiansPerDegree,
                           std::fmod((horizontal[h] + horizontal[h + 1]) / 2 + 360, 360) *
                               kRadiansPerDegree);
            }
        }
        // And anywhere, the horizontal angle folded by the symmetry.
        for (int i = 0; i < 300; ++i)
            sample(std::acos(1 - 2 * unit(random)), 6.2831853f * unit(random) * 0.9999f);
        json << "]";
        if (std::string(name) == "lambert.ies") {
            // The midpoint rule over a fine grid of the sphere.
            const int steps = 720;
            double integral = 0;
            // Cells are 0.25 degrees high and 0.5 degrees wide.
            const double dTheta = std::numbers::pi / steps, dPhi = 2 * std::numbers::pi / steps;
            for (int i = 0; i < steps; ++i)
                for (int j = 0; j < steps; ++j) {
                    // Sampling at cell centres keeps theta off both poles. sin(theta) * dTheta *
                    // dPhi is the solid angle of a cell, so the sum is the intensity integrated
                    // over the whole sphere.
                    const double theta = (i + 0.5) * dTheta;
                    integral += table.lookup(float(theta), float((j + 0.5) * dPhi)) *
                                std::sin(theta) * dTheta * dPhi;
                }
            json << ", \"integral\": " << integral;
        }
        json << "}";

        // The end of the vertical range is outside it.
        EXPECT_EQ(table.lookup(table.verticalMax, 0.3f), 0.0f);
        EXPECT_EQ(table.lookup(table.verticalMin - 1e-3f, 0.3f), 0.0f);
        // NaN fails every ordered comparison, so lookup's `!(u >= 0)` catches it where `u < 0`
        // would let it through to the index conversion.
        EXPECT_EQ(table.lookup(NAN, 0.3f), 0.0f);
    }
    json << "]";
    qm::testing::TempFolder folder;
    const std::string input = folder / "lookup.json";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the script opens it.
    std::ofstream(input) << json.str();
    EXPECT_EQ(qm::testing::runOracle(VESSA_PHOTOMETRIC_TESTDATA, "photometric_oracle.py",
                                     "lookup " + input),
              0);
}

TEST(PhotometricLookup, SymmetriesFoldTheHorizontalAngle) {
    struct Case {
        const char* file;
        uint8 symmetry;
        // Two horizontal angles that the symmetry must bring to the same place in the rows.
        float phi, sameAs;  // degrees
    };
    // For a quadrant table 200 folds to min(200, 360 - 200) = 160, then to min(160, 180 - 160) =
    // 20. isym3.ldt mirrors 120 onto 60, about the 90-270 plane, which the fold alone cannot do:
    // with a shift of 90 they become 210 and 150, and 210 folds to 150. The full tables check that
    // the values join up across 360 degrees.
    const Case cases[] = {
        {"lm63_1995.ies", PhotometricTable::kQuadrant, 200, 20},
        {"lm63_1995.ies", PhotometricTable::kQuadrant, 340, 20},
        {"lm63_1986.ies", PhotometricTable::kRotational, 123, 0},
        {"bilateral.ies", PhotometricTable::kBilateral, 300, 60},
        {"lm63_2002.ies", PhotometricTable::kFull, 359.9f, 0},
        {"isym1.ldt", PhotometricTable::kRotational, 250, 10},
        {"isym2.ldt", PhotometricTable::kBilateral, 200, 160},
        {"isym3.ldt", PhotometricTable::kBilateral, 120, 60},
        {"isym4.ldt", PhotometricTable::kQuadrant, 250, 70},
        {"isym0.ldt", PhotometricTable::kFull, 359.99f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.phi));
        const PhotometricTable table = loaded(c.file);
        EXPECT_EQ(table.symmetry, c.symmetry);
        for (float theta : {0.1f, 0.7f, 1.3f}) {
            const float value = table.lookup(theta, c.phi * kRadiansPerDegree);
            // The constant part of the tolerance keeps a margin where the intensity is near 0.
            // Some pairs, such as 359.9 and 0, are only close together, so their values need not
            // be equal.
            EXPECT_NEAR(value, table.lookup(theta, c.sameAs * kRadiansPerDegree),
                        1e-3f * std::fabs(value) + 1e-3f);
        }
    }
    // A EULUMDAT table spans its own gamma angles: 0 to 180 degrees keeps the upper half.
    const PhotometricTable full = loaded("isym2.ldt");
    EXPECT_NEAR(full.verticalMax, 3.1415927f, 1e-6f);
    // 2.5 radians is about 143 degrees, well into the upper half.
    EXPECT_GT(full.lookup(2.5f, 0), 0.0f);
    // Rows include both ends of their range: at 15 degrees a step, 0-180 makes 13 rows and 0-360
    // makes 25.
    EXPECT_EQ(full.horizontalCount, 13u);
    EXPECT_EQ(loaded("isym0.ldt").horizontalCount, 25u);  // C0 again at C360
}

// Tables of one row or one value read no further than their end (the sanitizer build shows a
// read past it).
TEST(PhotometricLookup, SingleRowsAndValuesStayInTheTable) {
    struct Case {
        uint32 rows, perRow;
        uint8 symmetry;
    };
    const Case cases[] = {
        {1, 1, PhotometricTable::kRotational}, {1, 1, PhotometricTable::kFull},
        {1, 4, PhotometricTable::kFull},       {4, 1, PhotometricTable::kQuadrant},
        {3, 1, PhotometricTable::kBilateral},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rows) + " x " + std::to_string(c.perRow));
        PhotometricTable table;
        ds::Vector<float> values;
        // The values run from 1 to the entry count, so a blend of entries must lie between those
        // two, and a 0 would show that lookup took the angle as outside the range.
        for (uint32 i = 0; i < c.rows * c.perRow; ++i) values.push_back(float(i + 1));
        ASSERT_TRUE(table.assign(std::move(values), c.rows, c.perRow));
        // With 4 rows the scale is just under 3, so the row index truncates to at most 2 and the
        // upper row of the blend is 3, the last one.
        EXPECT_EQ(table.horizontalScale, c.rows > 1 ? std::nextafter(float(c.rows - 1), 0.0f) : 0);
        EXPECT_EQ(table.verticalScale,
                  c.perRow > 1 ? std::nextafter(float(c.perRow - 1), 0.0f) : 0);
        table.setAngles(0, 3.1415927f, 0, 6.2831855f, c.symmetry);
        // 3.1415925f is the float just below the end of the range; the end itself would read 0.
        for (float theta : {0.0f, 1.0f, 3.1415925f})
            for (float phi : {0.0f, 1.5707964f, 3.1415927f, 6.283185f, 100.0f, -1.0f, NAN}) {
                // Horizontal angles outside [0, 2 pi) must still land on a row. In a mirrored
                // table 100 folds to a negative number and reads the first row; in a full table it
                // is held to horizontalScale. NaN passes through both folds and then counts as the
                // first row.
                const float value = table.lookup(theta, phi);
                EXPECT_GE(value, 1.0f);
                EXPECT_LE(value, float(c.rows * c.perRow));
            }
    }
    PhotometricTable empty;
    // Three values cannot fill 2 x 2, so assign refuses them and leaves the table empty, which
    // lookup answers with 0 even though setAngles was never called.
    EXPECT_FALSE(empty.assign(ds::Vector<float>{1, 2, 3}, 2, 2));
    EXPECT_EQ(empty.lookup(0.5f, 0.5f), 0.0f);
}

}  // namespace
}  // namespace qm::vessa
