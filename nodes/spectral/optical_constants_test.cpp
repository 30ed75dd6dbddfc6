// The built-in optical constants: every material's curves against the required counts, ranges,
// grids and published rows; against a YAML transcription of the conversion rules, numpy's
// evaluation of the published formulas and the library's own text reader; the lookup by name;
// and the generator that wrote the table.
#include "nodes/spectral/optical_constants.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "corelib/testing/file_test_support.h"
#include "nodes/spectral/ior_text.h"
#include "sdk/testing/python_oracle_test_support.h"

namespace qm::vessa_sdk::nodes::optical_constants_test {
namespace {

using qm::testing::TempFolder;
using testing::pythonOracle;

// The variable is read on each call. When it is unset the path falls back to the working
// directory, so the tests must then be started from the top of the source tree.
std::string sourceFolder() {
    const char* root = std::getenv("VESSA_TEST_SOURCE_DIR");
    return root ? root : ".";
}

std::string entriesFolder() {
    return sourceFolder() + "/tools/tables/optical_constants";
}

// A wavelength from a database row is µm * 1000 in doubles, as the text reader computes it, so
// it may lie an ulp or two from the decimal nm that stands for it (35.424054000000005).
void expectNm(double got, double nm) {
    // The tolerance is relative, so one rule serves 44.3 nm and 2e9 nm alike. It spans roughly two
    // to three and a half ulps: at 252.01 nm it is about 1.0e-13, where an ulp is 2.8e-14.
    EXPECT_NEAR(got, nm, 4e-16 * nm);
}

// What a curve must look like: its number of pairs and its end wavelengths in nm. An empty
// initialiser gives count 0, and then first and last are not looked at.
struct Shape {
    int count;
    double first, last;
};

struct Material {
    const char* name;
    Shape n, k;  // k.count 0: no k curve
};

// The required table, in the order of the complexIor node's material names.
// clang-format off
const Material kMaterials[] = {
    {"aluminum", {200, 61.992, 247970}, {200, 61.992, 247970}},
    {"brass", {611, 210, 55555.6}, {611, 210, 55555.6}},
    {"copper", {200, 206.64, 12398}, {200, 206.64, 12398}},
    {"gold", {200, 247.97, 6199.2}, {200, 247.97, 6199.2}},
    {"iron", {49, 188, 1937}, {49, 188, 1937}},
    {"lead", {72, 450, 12000}, {72, 450, 12000}},
    {"mercury", {76, 63.58, 6199.21}, {76, 63.58, 6199.21}},
    {"platinum", {200, 247.97, 12398}, {200, 247.97, 12398}},
    {"silver", {200, 247.97, 12398}, {200, 247.97, 12398}},
    {"titanium", {49, 188, 1937}, {49, 188, 1937}},
    {"bk7", {101, 300, 2500}, {25, 300, 2500}},
    {"baf10", {101, 350, 2500}, {21, 350, 2500}},
    {"soda_lime_green", {101, 320, 4600}, {105, 320, 4600}},
    {"soda_lime_clear", {101, 310, 4600}, {106, 310, 4600}},
    {"soda_lime_grey", {101, 320, 4600}, {105, 320, 4600}},
    {"soda_lime_bronze", {101, 320, 4600}, {105, 320, 4600}},
    {"water", {169, 200, 200000}, {169, 200, 200000}},
    {"acetone", {101, 476.5, 830}, {}},
    {"benzene", {101, 450, 1551}, {}},
    {"cellulose", {101, 436.8, 1052}, {}},
    {"styreneAcrylic", {101, 436.8, 1052}, {}},
    {"cycloOlefinA", {101, 436.8, 1052}, {}},
    {"pmma", {101, 436.8, 1052}, {}},
    {"polycarbonate", {101, 436.8, 1052}, {}},
    {"polystyrene", {101, 436.8, 1052}, {}},
    {"pvp", {101, 375, 1000}, {26, 375, 1000}},
    {"cycloOlefinB", {101, 436.8, 1052}, {}},
    {"diamond", {176, 35.424054, 10000}, {176, 35.424054, 10000}},
    {"germanium", {46, 206.6, 826.6}, {46, 206.6, 826.6}},
    {"ice", {486, 44.3, 2000000000}, {486, 44.3, 2000000000}},
    {"quartz", {101, 210, 6700}, {}},
    {"salt", {101, 200, 30000}, {}},
    {"sapphire", {101, 200, 5000}, {}},
    {"silicon", {129, 263.8, 826.6}, {129, 263.8, 826.6}},
    {"acetylene", {13, 435.8, 10000}, {13, 435.8, 10000}},
    {"diesel", {304, 260, 55555.6}, {304, 260, 55555.6}},
    {"propane", {13, 435.8, 10000}, {13, 435.8, 10000}},
};
// clang-format on

// The materials whose k curve lies on other wavelengths than their n curve.
const std::set<std::string> kOwnKGrid = {"bk7",
                                         "baf10",
                                         "pvp",
                                         "soda_lime_green",
                                         "soda_lime_clear",
                                         "soda_lime_grey",
                                         "soda_lime_bronze"};

// Each call makes a fresh copy of the whole curve, so a caller that needs an iterator or several
// elements keeps the result in a local first.
Spectrum nOf(const char* name) {
    return complexIorNTable(String(name));
}

Spectrum kOf(const char* name) {
    return complexIorKTable(String(name));
}

std::vector<double> wavelengths(const Spectrum& curve) {
    std::vector<double> nm;
    for (const math::Vec2d& pair : curve) nm.push_back(pair.x);
    return nm;
}

// Compares the doubles exactly, with no tolerance, so the curves must come from the same numbers
// and not merely from close ones. The size check comes first because the loop indexes both curves
// by the length of a.
bool samePairs(const Spectrum& a, const Spectrum& b) {
    if (a.size() != b.size()) return false;
    for (uint64 i = 0; i < a.size(); ++i)
        if (a.data()[i].x != b.data()[i].x || a.data()[i].y != b.data()[i].y) return false;
    return true;
}

TEST(OpticalConstants, EveryMaterialHasTheRequiredCurves) {
    uint64 nPairs = 0, kPairs = 0;
    for (const Material& m : kMaterials) {
        SCOPED_TRACE(m.name);
        const Spectrum n = nOf(m.name), k = kOf(m.name);
        // The tuples hold pointers, so the capacity check sees the very Spectrum that the lookup
        // returned; a copy of it could have another capacity.
        for (const auto& [curve, shape, isK] :
             {std::tuple(&n, m.n, false), std::tuple(&k, m.k, true)}) {
            // This has to stop the test, because the lines below index the curve by the required
            // count and would run past the end of a shorter one.
            ASSERT_EQ(curve->size(), uint64(shape.count));
            // Checked before the empty curves are skipped, so a material without k must also hold
            // no spare room.
            EXPECT_EQ(curve->capacity(), curve->size());
            // With count 0, the check of the last wavelength would read index -1.
            if (!shape.count) continue;
            expectNm(curve->data()[0].x, shape.first);
            expectNm(curve->data()[shape.count - 1].x, shape.last);
            for (int i = 0; i < shape.count; ++i) {
                const math::Vec2d& pair = curve->data()[i];
                if (i) EXPECT_GT(pair.x, curve->data()[i - 1].x) << "pair " << i;
                // An extinction of exactly zero is a valid reading, as at the end of diamond's
                // curve, while a refractive index must be above zero.
                if (isK)
                    EXPECT_GE(pair.y, 0.0) << "pair " << i;
                else
                    EXPECT_GT(pair.y, 0.0) << "pair " << i;
            }
        }
        // Exact equality is right here: the two curves of these materials must share one grid,
        // down to the last bit of each wavelength.
        if (m.k.count && !kOwnKGrid.count(m.name)) EXPECT_EQ(wavelengths(k), wavelengths(n));
        nPairs += n.size();
        kPairs += k.size();
    }
    // The loop only proves the rows that kMaterials holds. The totals also catch a row lost from
    // that list, or a count changed in it together with the table.
    EXPECT_EQ(nPairs, 5112u);
    EXPECT_EQ(kPairs, 3686u);
}

TEST(OpticalConstants, PublishedRowsComeOutExactly) {
    const struct {
        const char* name;
        bool k;
        // Counting from the end reaches the last rows without repeating each curve's length: -1 in
        // gold's 200 pairs is index 199, and -30 in diamond's 176 is index 146.
        int index;  // from the end when negative
        double nm, value;
    } rows[] = {
        {"gold", false, 0, 247.97, 1.4943},
        {"gold", false, 1, 252.01, 1.5158},
        {"gold", false, -1, 6199.2, 5.1922},
        {"gold", true, 0, 247.97, 1.9575},
        {"gold", true, -1, 6199.2, 38.728},
        {"bk7", false, 0, 300, 1.55277026357},
        {"bk7", false, 1, 322, 1.54586992892},
        {"bk7", false, -1, 2500, 1.48601770957},
        {"bk7", true, 0, 300, 2.8607e-06},
        {"bk7", true, -1, 2500, 8.13e-06},
        {"water", false, 0, 200, 1.396},
        {"water", false, -1, 200000, 2.13},
        {"water", true, 0, 200, 1.1e-07},
        {"water", true, -1, 200000, 0.504},
        {"diamond", true, -30, 213.76584, 0.002904905},
        {"diamond", true, -29, 221.400335, 0},
        {"ice", false, -1, 2e9, 1.7861},
        {"ice", true, -1, 2e9, 0.0006596},
        {"soda_lime_green", false, 0, 320, 1.55136690065},
        {"soda_lime_green", false, -1, 4600, 1.44613120008},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.name) + (row.k ? " k " : " n ") + std::to_string(row.index));
        const Spectrum curve = row.k ? kOf(row.name) : nOf(row.name);
        // The size is made signed before the addition, so an index too far below zero stays
        // negative and is caught by the next check instead of wrapping round.
        const int64 at = row.index < 0 ? int64(curve.size()) + row.index : row.index;
        ASSERT_TRUE(at >= 0 && at < int64(curve.size()));
        expectNm(curve.data()[at].x, row.nm);
        // Only the wavelength went through a multiplication and needs a tolerance; the value must
        // be the very double that its decimal text stands for.
        EXPECT_EQ(curve.data()[at].y, row.value);
    }

    // Diamond's zeros are kept rather than dropped, up to its last wavelength.
    const Spectrum diamond = kOf("diamond");
    // Diamond has 176 pairs, so this covers indexes 147 to 175. The first of them is the zero at
    // 221.400335 nm in the rows above, and the pair just before it is the last with any
    // absorption.
    for (uint64 i = diamond.size() - 29; i < diamond.size(); ++i)
        EXPECT_EQ(diamond.data()[i].y, 0.0) << diamond.data()[i].x << " nm";
    EXPECT_EQ(diamond.data()[diamond.size() - 1].x, 10000.0);

    // The three tinted glasses share a formula but not their absorption.
    const char* tints[] = {"soda_lime_green", "soda_lime_grey", "soda_lime_bronze"};
    for (const char* tint : tints) {
        SCOPED_TRACE(tint);
        EXPECT_TRUE(samePairs(nOf(tint), nOf("soda_lime_green")));
        const Spectrum k = kOf(tint);
        // All three tints begin and end on the same k values, so the ends cannot tell them apart.
        // That is why the whole curves are compared pair by pair after the loop.
        EXPECT_EQ(k.data()[0].y, 7.31e-05);
        EXPECT_EQ(k.data()[k.size() - 1].y, 0.001054);
    }
    EXPECT_FALSE(samePairs(kOf(tints[0]), kOf(tints[1])));
    EXPECT_FALSE(samePairs(kOf(tints[0]), kOf(tints[2])));
    EXPECT_FALSE(samePairs(kOf(tints[1]), kOf(tints[2])));
}

// nm rounded to four significant digits, as the tables store a grid's wavelengths.
double fourDigits(double nm) {
    // The digits before the decimal point decide how many may follow it. For 206.640 the
    // logarithm's floor is 2, which leaves one decimal, and 2066.4 rounds to 2066 and gives 206.6.
    // For 12398 the count is -1, so it rounds to tens and gives 12400.
    const int decimals = 3 - int(std::floor(std::log10(nm)));
    const double scale = std::pow(10.0, std::abs(decimals));  // exact, unlike its inverse
    return decimals >= 0 ? std::round(nm * scale) / scale : std::round(nm / scale) * scale;
}

void expectNms(const Spectrum& curve, const std::vector<double>& nm) {
    // A failure here leaves only this helper, not the test that called it, so the remaining grids
    // are still compared.
    ASSERT_EQ(curve.size(), nm.size());
    for (uint64 i = 0; i < nm.size(); ++i) expectNm(curve.data()[i].x, nm[i]);
}

// Appends first + step, first + 2 step, .. up to last.
void appendSteps(std::vector<double>& nm, double first, double step, double last) {
    // Each value is computed from first, so rounding errors do not add up along the run, and the
    // small slack keeps last itself in. The start is not appended: the caller has already put it
    // in. It is passed by value, so nm.back() may be given as the start while nm grows.
    for (int i = 1; first + i * step <= last + 1e-9; ++i) nm.push_back(first + i * step);
}

TEST(OpticalConstants, WavelengthsLieOnTheDescribedGrids) {
    {
        SCOPED_TRACE("water: runs of even steps, wider at longer wavelengths");
        std::vector<double> nm = {200};
        // Each row is a step and the wavelength it runs to, starting where the row before ended.
        // The first gives 32 values from 225 to 1000, and all nine with the leading 200 give
        // water's 169 pairs.
        const double runs[][2] = {{25, 1000},    {200, 2600},   {50, 3500},
                                  {100, 8000},   {200, 10000},  {500, 20000},
                                  {1000, 30000}, {2000, 50000}, {10000, 200000}};
        for (const auto& [step, last] : runs) appendSteps(nm, nm.back(), step, last);
        expectNms(nOf("water"), nm);
    }
    // Even in wavelength to 2500 nm (4000 per cm), then even in wavenumber, each wavelength
    // written with at most one decimal place, most rounded from 1e7 / wavenumber and one of
    // brass's (14492 nm at 690 per cm) cut short, so within a nanometre.
    const struct {
        const char* name;
        double firstNm, nmStep, perCmStep;
    } switching[] = {{"brass", 210, 10, 10}, {"diesel", 260, 20, 20}};
    for (const auto& c : switching) {
        SCOPED_TRACE(c.name);
        std::vector<double> nm = {c.firstNm};
        appendSteps(nm, c.firstNm, c.nmStep, 2500);
        // The removal must come before nm.size() is used below, since that size marks where the
        // wavenumber part begins. Brass then has 229 even wavelengths, and diesel has 113.
        if (std::string(c.name) == "brass")  // its one 20 nm step
            nm.erase(std::find(nm.begin(), nm.end(), 1820.0));
        const Spectrum curve = nOf(c.name);
        // The second part runs from 4000 down to 180 per cm without its starting point. Brass adds
        // 382 pairs to its 229 and reaches 611; diesel adds 191 to its 113 and reaches 304.
        ASSERT_EQ(curve.size(), nm.size() + uint64(std::lround((4000 - 180) / c.perCmStep)));
        expectNms(Spectrum(curve.begin(), curve.begin() + nm.size()), nm);
        for (uint64 i = nm.size(); i < curve.size(); ++i) {
            const double got = curve.data()[i].x;
            // The added 1 skips 4000 per cm, which is the 2500 nm that already closes the even
            // part. Brass therefore continues at 3990 per cm, about 2506.3 nm.
            const double perCm = 4000 - c.perCmStep * double(i - nm.size() + 1);
            EXPECT_NEAR(got, 1e7 / perCm, 1.0) << perCm << " per cm";
            // Ten times the wavelength must be a whole number, which holds just when it has at
            // most one decimal place.
            EXPECT_NEAR(got * 10, std::round(got * 10), 1e-6) << got;
        }
    }
    {
        SCOPED_TRACE("germanium: 0.1 eV steps from 6 eV, four digits");
        constexpr double kNmPerEv = 1239.84198;  // h c in eV nm
        std::vector<double> nm;
        // The energy falls from 6.0 to 1.5 eV, so the wavelengths come out rising, as a curve
        // needs them: 206.6 nm first and 826.6 nm last, 46 in all.
        for (int i = 0; i <= 45; ++i) nm.push_back(fourDigits(kNmPerEv / (6.0 - 0.1 * i)));
        expectNms(nOf("germanium"), nm);
    }
    {
        SCOPED_TRACE("bk7: exact 22 nm steps; its k on the catalogue's wavelengths");
        std::vector<double> nm = {300};
        appendSteps(nm, 300, 22, 2500);
        expectNms(nOf("bk7"), nm);
        const std::vector<double> catalogue = {300, 310, 320,  334,  350,  365,  370, 380, 390,
                                               400, 405, 420,  436,  460,  500,  546, 580, 620,
                                               660, 700, 1060, 1530, 1970, 2325, 2500};
        expectNms(kOf("bk7"), catalogue);
        // The fifth catalogue wavelength is 350 nm, where baf10 starts, which leaves it 21 of
        // bk7's 25.
        expectNms(kOf("baf10"), std::vector<double>(catalogue.begin() + 4, catalogue.end()));
    }
    // The five metals' wavelengths, written to five digits, keep one ratio within that rounding:
    // each may be 5e-5 off, so a neighbour's ratio 1e-4.
    for (const char* metal : {"aluminum", "copper", "gold", "platinum", "silver"}) {
        SCOPED_TRACE(metal);
        const Spectrum curve = nOf(metal);
        // 200 wavelengths have 199 gaps, hence the root. For gold, 6199.2 / 247.97 is about 25,
        // which makes each step a factor of about 1.0163 and puts the second wavelength near
        // 252.01.
        const double ratio =
            std::pow(curve.data()[curve.size() - 1].x / curve.data()[0].x, 1.0 / 199);
        for (uint64 i = 1; i < curve.size(); ++i)
            EXPECT_NEAR(curve.data()[i].x / curve.data()[i - 1].x / ratio, 1.0, 1e-4) << i;
    }
}

// The pairs that the YAML transcription of the conversion rules gives, by material and n or k.
std::map<std::string, std::vector<math::Vec2d>> transcribedCurves() {
    std::istringstream lines(pythonOracle("../../nodes/testdata/optical/built_in_curves.py",
                                          "'" + entriesFolder() + "'"));
    std::map<std::string, std::vector<math::Vec2d>> curves;
    std::string name, letter;
    double nm, value;
    // Reading stops at the end of the output or at the first line that does not parse, so broken
    // output shows up as missing curves or pairs and not as an error here.
    while (lines >> name >> letter >> nm >> value)
        curves[name + " " + letter].push_back(math::Vec2d(nm, value));
    return curves;
}

TEST(OpticalConstants, EveryPairIsWhatTheConversionRulesGiveTheEntries) {
    const auto curves = transcribedCurves();
    // A material without a k curve has no key at all, so the map holds 37 n curves and 25 k
    // curves. This also stops the test when the script printed nothing.
    ASSERT_EQ(curves.size(), 37u + 25u);
    for (const Material& m : kMaterials) {
        for (const char* letter : {"n", "k"}) {
            const std::string key = std::string(m.name) + " " + letter;
            SCOPED_TRACE(key);
            const Spectrum got = *letter == 'n' ? nOf(m.name) : kOf(m.name);
            // A key that is not found stands for an empty curve, so the lookup must return no
            // pairs for exactly those materials and letters that the script leaves out.
            const auto found = curves.find(key);
            const std::vector<math::Vec2d> expected =
                found == curves.end() ? std::vector<math::Vec2d>() : found->second;
            ASSERT_EQ(got.size(), expected.size());
            for (uint64 i = 0; i < got.size(); ++i) {
                // Equality survives the trip through text only if the script prints enough digits
                // for each number to read back as the same double.
                EXPECT_EQ(got.data()[i].x, expected[i].x) << "pair " << i;
                EXPECT_EQ(got.data()[i].y, expected[i].y) << "pair " << i;
            }
        }
    }
}

TEST(OpticalConstants, FormulaCurvesMatchThePublishedFormulasInNumpy) {
    TempFolder folder;
    {
        // The inner block closes the stream, so the file is complete on disk before the script
        // opens it.
        std::ofstream out(folder / "wavelengths.txt");
        // Seventeen digits bring every double back unchanged. The search by equal wavelength below
        // relies on it: 252.01000000000002 printed with fewer digits would come back as 252.01 and
        // match no pair.
        out.precision(17);
        for (const Material& m : kMaterials)
            for (const math::Vec2d& pair : nOf(m.name)) out << m.name << ' ' << pair.x << '\n';
    }
    std::istringstream lines(pythonOracle("../../nodes/testdata/optical/published_formulas.py",
                                          "'" + folder / "wavelengths.txt" + "'"));
    std::map<std::string, int> compared;
    std::string name;
    double nm, n;
    while (lines >> name >> nm >> n) {
        const Spectrum curve = nOf(name.c_str());
        const auto at = std::find_if(curve.begin(), curve.end(),
                                     [&](const math::Vec2d& pair) { return pair.x == nm; });
        // The iterator is dereferenced next, so a wavelength that came back altered has to end the
        // test here.
        ASSERT_NE(at, curve.end()) << name << " " << nm;
        // Values are stored to 11 decimal places, so half a unit of the last one.
        EXPECT_NEAR(at->y, n, 5e-12) << name << " at " << nm << " nm";
        ++compared[name];
    }
    // Every glass, liquid, plastic and crystal given by a formula, at each of its 101 wavelengths.
    EXPECT_EQ(compared.size(), 19u);
    for (const auto& [material, count] : compared) EXPECT_EQ(count, 101) << material;
}

TEST(OpticalConstants, TheTextReaderGivesTheSameCurvesFromATabulatedEntry) {
    int tabulated = 0;
    for (const Material& m : kMaterials) {
        // One tabulated entry yields both curves on one grid, so materials with no k, or with k on
        // other wavelengths, are left out.
        if (!m.k.count || kOwnKGrid.count(m.name)) continue;
        SCOPED_TRACE(m.name);
        ComplexIorInfo record;
        ASSERT_TRUE(loadIorTextFile(
            qm::Path((entriesFolder() + "/" + m.name + ".yml").c_str(), true), record));
        EXPECT_TRUE(samePairs(record.iorN, nOf(m.name)));
        EXPECT_TRUE(samePairs(record.iorK, kOf(m.name)));
        ++tabulated;
    }
    // Of the 25 materials with a k curve, 7 have their own k grid and 18 remain. The count guards
    // against the filter skipping more than that.
    EXPECT_EQ(tabulated, 18);
}

TEST(OpticalConstants, OnlyTheExactNameFindsACurve) {
    // The names differ from a real one by case, by a blank at either end, by a missing letter or
    // by extra ones, so a lookup that trims, folds case or compares prefixes would fail.
    for (const char* name :
         {"Gold", "GOLD", " gold", "gold ", "", "path", "data", "gol", "golden"}) {
        SCOPED_TRACE(std::string("'") + name + "'");
        for (const Spectrum& curve : {nOf(name), kOf(name)}) {
            EXPECT_EQ(curve.size(), 0u);
            EXPECT_EQ(curve.capacity(), 0u);
        }
    }
}

TEST(OpticalConstants, EachCallReturnsItsOwnCopy) {
    Spectrum first = nOf("brass");
    const Spectrum untouched = nOf("brass");
    ASSERT_EQ(first.size(), 611u);
    // Both copies are still alive here, so equal addresses could only mean shared storage, not
    // memory used again after a release.
    EXPECT_NE(first.data(), untouched.data());
    first.data()[3].y = -1.0;
    first.clear();
    const Spectrum second = nOf("brass");
    EXPECT_TRUE(samePairs(second, untouched));
    // Comparing with the untouched copy is not enough: if all calls shared storage, both would
    // show the change and still agree. No n value is negative, so -1.0 can only come from the
    // write above.
    EXPECT_NE(second.data()[3].y, -1.0);
}

TEST(OpticalConstantsGenerator, WritesTheCommittedTableTheSameEveryRun) {
    testing::expectGeneratorRepeatsItsTable("optical_constants.py",
                                            "nodes/spectral/optical_constants_table.cpp");
}

// Gold's second n pair, as the generator writes it, changed in its last digit.
TEST(OpticalConstantsGenerator, ChecksRejectAPublishedRowMovedInItsLastDigit) {
    // The changed value is still positive and its wavelength is unchanged, so rules on order and
    // range would let it through; only a comparison with the published row can refuse it.
    testing::expectGeneratorCheckRefuses("optical_constants.py", "{252.01000000000002, 1.5158",
                                         "{252.01000000000002, 1.5159");
}

// Every thread asks for every material at once, as a scene's first preparation on all cores.
TEST(OpticalConstantsConcurrency, SixteenThreadsMakingTheirFirstLookupsGetWholeCurves) {
    constexpr int kThreads = 16;
    constexpr int kCount = int(std::size(kMaterials));
    // All sixteen slots exist before the first thread starts and the outer vector does not grow
    // afterwards, so each thread fills its own slot without a lock.
    std::vector<std::vector<Spectrum>> got(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The thread number is captured by value, because the loop variable moves on while the
        // thread runs; the results are captured by reference and outlive the threads, which are
        // joined below.
        threads.emplace_back([t, &got] {
            for (int i = 0; i < kCount; ++i) {
                // Each thread starts one material further on, so at any moment the threads tend to
                // be reading different curves. Thread 3 at step 35 asks for (35 + 3) % 37 = 1,
                // which is brass.
                const char* name = kMaterials[(i + t) % kCount].name;
                got[t].push_back(nOf(name));
                got[t].push_back(kOf(name));
            }
        });
    }
    // Every thread must be joined before its results are read, and before the vector of threads is
    // destroyed, since destroying a running std::thread ends the program.
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) {
        for (int i = 0; i < kCount; ++i) {
            // This must repeat the rotation used in the threads, as the results carry no names.
            // The n curve of step i lies at 2 * i and its k curve right after it: brass in thread
            // 3 is at 70 and 71.
            const char* name = kMaterials[(i + t) % kCount].name;
            EXPECT_TRUE(samePairs(got[t][2 * i], nOf(name))) << name << ", thread " << t;
            EXPECT_TRUE(samePairs(got[t][2 * i + 1], kOf(name))) << name << ", thread " << t;
        }
    }
}

}  // namespace
}  // namespace qm::vessa_sdk::nodes::optical_constants_test
