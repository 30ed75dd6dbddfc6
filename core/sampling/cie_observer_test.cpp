/*
 * Checks the observer table against colord's data file, then the lookup, a flat spectrum's white
 * point and the evenly spaced matching table. Row numbers in the expectations are wavelengths less
 * 360.
 */
#include "core/sampling/cie_observer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/sampling/spectrum.h"

namespace qm::vessa {
namespace {

// The three functions of the first data block of a colord colour-matching-function file.
std::vector<std::vector<std::string>> colordRows(const char* path) {
    // If the file can't be opened the rows stay empty, and the caller's size check fails before
    // any value is compared.
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line) && line != "BEGIN_DATA") {
    }
    std::vector<std::vector<std::string>> rows(3);
    for (auto& row : rows) {
        std::getline(in, line);
        std::istringstream fields(line);
        for (std::string field; fields >> field;) row.push_back(field);
    }
    return rows;
}

TEST(CieObserver, FiveNanometreRowsAreColordDataExactly) {
    const auto rows = colordRows("/usr/share/colord/cmf/CIE1964-10deg-XYZ.cmf");
    // 360 to 830 nm in steps of 5 nm is 470 / 5 + 1 = 95 values.
    ASSERT_EQ(rows[0].size(), 95u);
    for (int i = 0; i < kCieObserverRows; ++i)
        ASSERT_EQ(kCie1964Observer[i][0], float(kCieObserverFirstNm + i));
    // The file's value i belongs to table row 5 * i, so the last one, 94, meets row 470. The f + 1
    // skips the wavelength column.
    for (int f = 0; f < 3; ++f)
        for (size_t i = 0; i < rows[f].size(); ++i)
            ASSERT_EQ(kCie1964Observer[5 * i][f + 1], std::stof(rows[f][i])) << f << " " << i;
}

TEST(CieObserver, LookupsInterpolateAndHoldTheEndRows) {
    struct Case {
        double wavelength;
        float x, y, z;
    };
    // The far-out values, -1e300 and 1e9, must be caught by the end rows before the wavelength is
    // turned into an int row number.
    const Case ends[] = {{360, 1.222e-7f, 1.3398e-8f, 5.35027e-7f},
                         {100, 1.222e-7f, 1.3398e-8f, 5.35027e-7f},
                         {830, 1.55314e-6f, 6.297e-7f, 0},
                         {-1e300, 1.222e-7f, 1.3398e-8f, 5.35027e-7f},
                         {1e9, 1.55314e-6f, 6.297e-7f, 0},
                         {NAN, 0, 0, 0},
                         {INFINITY, 0, 0, 0},
                         {-INFINITY, 0, 0, 0}};
    for (const Case& c : ends) {
        const math::Vec3f v = cieObserverAt(c.wavelength);
        EXPECT_EQ(v.x, c.x) << c.wavelength;
        EXPECT_EQ(v.y, c.y) << c.wavelength;
        EXPECT_EQ(v.z, c.z) << c.wavelength;
    }
    // Rows 195 and 196 are 555 and 556 nm, so the expected value is their plain average.
    const math::Vec3f mid = cieObserverAt(555.5);
    EXPECT_FLOAT_EQ(mid.y, 0.5f * (kCie1964Observer[195][2] + kCie1964Observer[196][2]));
}

TEST(CieObserver, FlatSpectrumIsAtTheEqualEnergyWhite) {
    TabulatedSpectrum flat;
    ASSERT_TRUE(flat.initRange(kCieObserverRows, 360, 830));
    for (double& v : flat.values) v = 1;
    const math::Vec3f xyz = flat.toXyz();
    // Dividing by the sum removes any common scale, leaving chromaticity, where equal energy gives
    // a third each.
    const float sum = xyz.x + xyz.y + xyz.z;
    EXPECT_NEAR(xyz.x / sum, 1 / 3.0, 1e-4);
    EXPECT_NEAR(xyz.y / sum, 1 / 3.0, 1e-4);
}

TEST(CieObserver, MatchingTableSpans380To725Nanometres) {
    math::Vec3f table[2];
    cieColorMatchingTable(table);
    const float scale = 0.37113303f;
    // Row 20 is 380 nm and row 365 is 725 nm, the two ends of the span.
    EXPECT_EQ(table[0].x, kCie1964Observer[20][1] * scale);
    EXPECT_EQ(table[1].y, kCie1964Observer[365][2] * scale);
    // A table of one entry has no step to divide by and must hold the 380 nm value.
    math::Vec3f one[1];
    cieColorMatchingTable(one);
    EXPECT_EQ(one[0].z, kCie1964Observer[20][3] * scale);
}

}  // namespace
}  // namespace qm::vessa
