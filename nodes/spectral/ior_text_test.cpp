// The optical-constant text reader on the two layouts databases export, on their quirks, and on
// the database files of the built-in tables against a YAML parser's reading of the same files.
#include "nodes/spectral/ior_text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "sdk/testing/python_oracle_test_support.h"

namespace qm::vessa_sdk::nodes {
namespace {

using Pairs = std::vector<math::Vec2d>;

Pairs pairsOf(const Spectrum& curve) {
    return Pairs(curve.begin(), curve.end());
}

// The size is asserted first because the loop indexes the curve by the expected count. A failed
// assertion leaves this helper but not its caller, so a wrong n curve does not hide what became of
// the k curve.
void expectPairs(const Spectrum& curve, const Pairs& expected) {
    ASSERT_EQ(curve.size(), expected.size());
    for (uint64 i = 0; i < expected.size(); ++i) {
        // µm × 1000 may round in the last bit.
        EXPECT_DOUBLE_EQ(curve[i].x, expected[i].x) << "pair " << i;
        EXPECT_DOUBLE_EQ(curve[i].y, expected[i].y) << "pair " << i;
    }
}

// Left over from an earlier reading: every reading must start from a reset record.
void dirty(ComplexIorInfo& record) {
    // Each value differs from the one expectReset looks for: 2.0 against 1.5, red against grey,
    // true against false. The stray pairs are caught by the size check, since the reader appends
    // to the curves.
    record.meanIor = 2.0;
    record.iorN.push_back(math::Vec2d(1.0, 1.0));
    record.iorK.push_back(math::Vec2d(1.0, 1.0));
    record.presetColor = math::Rgba(1, 0, 0, 1);
    record.transmission.valid = true;
}

// Holds after a successful reading too, because the text reader writes nothing but the two curves
// once it has reset the record. The curves are left to the caller.
void expectReset(const ComplexIorInfo& record) {
    EXPECT_EQ(record.meanIor, 1.5);
    EXPECT_EQ(record.presetColor, math::Rgba(0.5, 0.5, 0.5, 1.0));
    EXPECT_FALSE(record.transmission.valid);
}

std::string sourceRoot() {
    // Without the variable, paths are taken from the working directory, which must then be the
    // source root.
    const char* root = std::getenv("VESSA_TEST_SOURCE_DIR");
    return root ? root : ".";
}

std::string tablesFolder() {
    return sourceRoot() + "/tools/tables/optical_constants";
}

// Expected pairs are in nanometres and in the order of the text. A case with both lists empty also
// expects the parser to return false.
struct TextCase {
    const char* name;
    const char* text;
    Pairs n, k;
};

TEST(IorText, ReadsBothLayoutsAndKeepsTheirQuirks) {
    // The choice of layout ignores case but the section headers do not: "WL N" selects the section
    // reader, which then finds no header it knows and drops the row. A text with "wl k" alone
    // selects neither reader, because the choice looks for "wl n".
    const TextCase cases[] = {
        {"tab-separated section", "wl\tn\n0.5\t1.33", {{500, 1.33}}, {}},
        {"rows before the first header have no curve",
         "0.4 1.2\nwl n\n0.5 1.33",
         {{500, 1.33}},
         {}},
        {"both sections, in any order",
         "wl k\n0.5 0.01\nwl n\n0.6 1.4",
         {{600, 1.4}},
         {{500, 0.01}}},
        {"a three-part header switches nothing",
         "wl n\n0.5 1.33\nwl n k\n0.6 1.4",
         {{500, 1.33}, {600, 1.4}},
         {}},
        {"a header in capitals selects sections but starts none", "WL N\n0.5 1.33", {}, {}},
        {"sections win over a data block",
         "tabulated nk\nwl n\n0.5 1.33\nDATA:\n0.6 1.4 0.1",
         {{500, 1.33}},
         {}},
        {"a row that does not parse is skipped",
         "wl n\n0.5 abc\n0.6 1.4\n0.7 1,5",
         {{600, 1.4}},
         {}},
        {"repeated and decreasing wavelengths stay in order",
         "wl n\nwl k\n0.7 0.1\n0.5 0.2\n0.5 0.3",
         {},
         {{700, 0.1}, {500, 0.2}, {500, 0.3}}},
        {"CRLF line ends",
         "wl n\r\n0.5 1.33 \r\n\r\nwl k\r\n0.5 0.01\r\n",
         {{500, 1.33}},
         {{500, 0.01}}},
        {"a YAML data block",
         "DATA:\n  - type: tabulated nk\n    data: |\n        0.3 1.5 0.01\n        0.4 1.49 "
         "0.02\n",
         {{300, 1.5}, {400, 1.49}},
         {{300, 0.01}, {400, 0.02}}},
        {"rows before DATA: are ignored, and only the first DATA: counts",
         "type: TABULATED NK\n0.1 1 1\ndata:\n0.3 1.5 0.01\nDATA:\n0.4 1.49 0.02",
         {{300, 1.5}, {400, 1.49}},
         {{300, 0.01}, {400, 0.02}}},
        {"a data block without a DATA: line", "tabulated nk\n0.3 1.5 0.01", {}, {}},
        {"an extinction table alone is not read",
         "DATA:\n  - type: tabulated k\n    data: |\n        0.3 0.01\n        0.3 0.01 0.02",
         {},
         {}},
        {"an extinction section alone is not read", "wl k\n0.5 0.01", {}, {}},
        {"rows of neither layout", "0.5 1.33\n0.3 1.5 0.01", {}, {}},
        {"empty text", "", {}, {}},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        ComplexIorInfo record;
        dirty(record);
        // The record enters with a pair in each curve, so a reader that forgot to reset would
        // return true for the cases that expect nothing.
        EXPECT_EQ(parseIorText(c.text, record), !c.n.empty() || !c.k.empty());
        expectReset(record);
        expectPairs(record.iorN, c.n);
        expectPairs(record.iorK, c.k);
    }
}

// The oracle's rows, by file stem, as (nm, n) and (nm, k) pairs.
std::map<std::string, std::pair<Pairs, Pairs>> yamlRows() {
    std::istringstream lines(qm::vessa_sdk::testing::pythonOracle(
        "../../nodes/testdata/optical/tabulated_nk_rows.py", "'" + tablesFolder() + "'"));
    std::map<std::string, std::pair<Pairs, Pairs>> rows;
    std::string stem;
    double wavelength, n, k;
    // Reads four fields at a time and stops at the end of the output or at a field that is no
    // number; an incomplete group adds nothing. A line "gold 500 0.9 1.8" gives (500, 0.9) to the
    // first list and (500, 1.8) to the second.
    while (lines >> stem >> wavelength >> n >> k) {
        rows[stem].first.emplace_back(wavelength, n);
        rows[stem].second.emplace_back(wavelength, k);
    }
    return rows;
}

TEST(IorText, DatabaseFilesGiveTheRowsAYamlParserReads) {
    const auto rows = yamlRows();
    // Without these names an oracle that printed nothing would leave the loop below with no file
    // to compare, and the test would pass.
    for (const char* stem : {"gold", "water", "ice", "diamond", "brass", "pvp"})
        EXPECT_EQ(rows.count(stem), 1u) << stem;
    // The formula block of this file gives no rows; its table does.
    EXPECT_EQ(rows.at("pvp").first.size(), 26u);
    for (const auto& [stem, curves] : rows) {
        SCOPED_TRACE(stem);
        ComplexIorInfo record;
        EXPECT_TRUE(loadIorTextFile(qm::Path((tablesFolder() + "/" + stem + ".yml").c_str(), true),
                                    record));
        expectPairs(record.iorN, curves.first);
        expectPairs(record.iorK, curves.second);
    }
}

TEST(IorText, FilesWithoutARowTableOrAtAllGiveNothing) {
    // The second path fails in the file reader, before parseIorText runs, so there the loader's
    // own reset is what clears the dirtied record.
    for (const std::string& path : {tablesFolder() + "/bk7.yml", tablesFolder() + "/none.yml"}) {
        SCOPED_TRACE(path);
        ComplexIorInfo record;
        dirty(record);
        EXPECT_FALSE(loadIorTextFile(qm::Path(path.c_str(), true), record));
        expectReset(record);
        EXPECT_TRUE(pairsOf(record.iorN).empty());
        EXPECT_TRUE(pairsOf(record.iorK).empty());
    }
}

}  // namespace
}  // namespace qm::vessa_sdk::nodes
