// The optical-constant XML reader on medium and material documents, its messages and grid
// checks, against a reading of random grids by Python's ElementTree, and on two threads at once.
#include "nodes/spectral/ior_xml.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "corelib/log.h"
#include "corelib/testing/file_test_support.h"
#include "sdk/testing/python_oracle_test_support.h"

namespace qm::vessa_sdk::nodes {
namespace {

using Pairs = std::vector<math::Vec2d>;

// The reader keeps its constant in an unnamed namespace, so the test holds its own. Both must have
// the same digits, because k is compared to within a few units in the last place.
constexpr double kExtinctionPerAbsorptionNanometre = 7.957747154594768e-11;

// metres × 1e9 and (i × step + start) round in the last bits.
void expectNear(const Spectrum& curve, const Pairs& expected) {
    // Stops before the loop when the sizes differ, since the loop indexes the curve by the
    // expected count. The caller still goes on to its next check.
    ASSERT_EQ(curve.size(), expected.size());
    for (uint64 i = 0; i < expected.size(); ++i) {
        // Neighbouring doubles near 800 lie about 1e-13 apart, so 1e-9 nm leaves ample room for
        // rounding and still catches a wrong step or a wrong end.
        EXPECT_NEAR(curve[i].x, expected[i].x, 1e-9) << "pair " << i;
        EXPECT_DOUBLE_EQ(curve[i].y, expected[i].y) << "pair " << i;
    }
}

// Copies the messages into standard strings, so that whole lists compare with one expectation. The
// scope has to be opened before the call whose messages are wanted.
std::vector<std::string> loggedErrors(const LogCallScope& scope) {
    std::vector<std::string> errors;
    for (const String& error : scope.errors()) errors.emplace_back(error.buf());
    return errors;
}

// Builds a document for either of the two grid paths the reader tries. `basic` goes in front of
// the grid, so an empty string leaves the index out.
std::string mediumDocument(const std::string& grid, const std::string& basic = "<ior>1.5</ior>",
                           const char* gridPath = "absorption_coefficient_spectrum") {
    // Compares the characters, not the pointers. The second path has one more level, <constant>,
    // between the coefficient and its table.
    const bool constant = std::strcmp(gridPath, "absorption_coefficient") == 0;
    return "<scenedata><medium><basic>" + basic + "<" + gridPath + ">" +
           (constant ? "<constant>" : "") + "<regular_tabulated>" + grid + "</regular_tabulated>" +
           (constant ? "</constant>" : "") + "</" + gridPath + "></basic></medium></scenedata>";
}

// 400 to 800 nm. A medium with five values gets a step of (800 - 400) / 5 = 80 nm and ends at 720;
// a coefficient grid puts its last row at 800 itself.
const char* const kRange =
    "<start_wavelength>4e-7</start_wavelength>"
    "<end_wavelength>8e-7</end_wavelength>";

// Callers may append further elements after the values, because the reader looks children up by
// name and their order does not matter.
std::string withValues(const std::string& values) {
    return std::string(kRange) + "<values>" + values + "</values>";
}

// n = 1.5 and k = λ α / (4π) at 400 + 80 i nm for the absorptions α.
Pairs indexAt(uint64 count) {
    Pairs n;
    // `count` is the number of pairs kept, while the step of 80 nm presumes five values in the
    // document. The case that stops at its third value therefore asks for two pairs at 400 and 480
    // nm, not at a wider step.
    for (uint64 i = 0; i < count; ++i) n.emplace_back(400.0 + 80.0 * double(i), 1.5);
    return n;
}
Pairs extinctionAt(const std::vector<double>& absorptions) {
    Pairs k;
    for (uint64 i = 0; i < absorptions.size(); ++i) {
        const double wavelength = 400.0 + 80.0 * double(i);
        // Multiplies in the reader's order to keep the rounding close. An absorption of 1 at 400
        // nm gives 400 × 1 × 7.96e-11, about 3.18e-8.
        k.emplace_back(wavelength, wavelength * absorptions[i] * kExtinctionPerAbsorptionNanometre);
    }
    return k;
}

// The curves are compared for failed readings as well: a failure before the values are parsed
// leaves them empty, a bad value leaves the pairs in front of it.
struct MediumCase {
    const char* name;
    std::string document;
    bool read;
    const char* logged;  // the one error, or null for none
    Pairs n, k;
};

TEST(IorXml, MediumDocumentsGiveCurvesOrTheirMessage) {
    const std::string five = withValues("1\n2\n3\n4\n5");
    // The reader checks index, start, end, presence of values, their count and then num_values,
    // and reports the first failure. That is why the cases without a start or an end may hold a
    // single value and still get their own message. For "1 2 x3 4 5" the counting pass finds five
    // parts and lets the text through; the parsing pass then stops at index 2, with the pairs at
    // 400 and 480 nm already stored.
    const MediumCase cases[] = {
        {"five values one per line, none at the end wavelength", mediumDocument(five), true,
         nullptr, indexAt(5), extinctionAt({1, 2, 3, 4, 5})},
        {"the constant grid when the spectrum is absent",
         mediumDocument(five, "<ior>1.5</ior>", "absorption_coefficient"), true, nullptr,
         indexAt(5), extinctionAt({1, 2, 3, 4, 5})},
        {"blanks, tabs and CRLF between values",
         mediumDocument(withValues("\r\n 1\t2  3\r\n\r\n4 5 \r\n")), true, nullptr, indexAt(5),
         extinctionAt({1, 2, 3, 4, 5})},
        {"num_values equal to the count", mediumDocument(five + "<num_values>5</num_values>"), true,
         nullptr, indexAt(5), extinctionAt({1, 2, 3, 4, 5})},
        {"num_values that is no number counts as absent",
         mediumDocument(five + "<num_values>five</num_values>"), true, nullptr, indexAt(5),
         extinctionAt({1, 2, 3, 4, 5})},
        {"four values",
         mediumDocument(withValues("1 2 3 4")),
         false,
         "Need at least 5 absorption values (found 4)",
         {},
         {}},
        {"num_values above the count",
         mediumDocument(five + "<num_values>6</num_values>"),
         false,
         "Expected 6 absorption values, found 5.",
         {},
         {}},
        {"a count beyond 32 bits is printed whole",
         mediumDocument(five + "<num_values>3000000000</num_values>"),
         false,
         "Expected 3000000000 absorption values, found 5.",
         {},
         {}},
        {"a bad value keeps the pairs before it", mediumDocument(withValues("1 2 x3 4 5")), false,
         "Failed to parse absorption value 2: x3", indexAt(2), extinctionAt({1, 2})},
        {"no ior", mediumDocument(five, ""), false, "Failed to find/parse ior.", {}, {}},
        {"an ior that is no number",
         mediumDocument(five, "<ior>glass</ior>"),
         false,
         "Failed to find/parse ior.",
         {},
         {}},
        {"no start",
         mediumDocument("<end_wavelength>8e-7</end_wavelength><values>1</values>"),
         false,
         "Failed to find/parse start_wavelength.",
         {},
         {}},
        {"no end",
         mediumDocument("<start_wavelength>4e-7</start_wavelength><values>1</values>"),
         false,
         "Failed to find/parse end_wavelength.",
         {},
         {}},
        {"no values", mediumDocument(kRange), false, "Failed to find absorption values.", {}, {}},
        {"values of blanks alone",
         mediumDocument(withValues("<![CDATA[ \t ]]>")),
         false,
         "Failed to parse absorption values.",
         {},
         {}},
        {"a medium wins over a material",
         mediumDocument(five).insert(std::strlen("<scenedata>"),
                                     "<material><specular/></material>"),
         true, nullptr, indexAt(5), extinctionAt({1, 2, 3, 4, 5})},
    };
    for (const MediumCase& c : cases) {
        SCOPED_TRACE(c.name);
        ComplexIorInfo record;
        record.transmission.valid = true;
        record.meanIor = 2.0;
        // One scope for each case, opened just before the reading, keeps the messages of one case
        // out of the next.
        LogCallScope scope;
        EXPECT_EQ(parseIorXml(String(c.document.c_str()), record), c.read);
        // Comparing the whole list also fails on a second message, or on a message from a reading
        // that succeeded.
        EXPECT_EQ(loggedErrors(scope),
                  c.logged ? std::vector<std::string>{c.logged} : std::vector<std::string>{});
        // This 1.5 is the value a reset gives, not the index in the document: the medium reader
        // stores that index in the n curve and leaves meanIor alone.
        EXPECT_EQ(record.meanIor, 1.5);
        EXPECT_FALSE(record.transmission.valid);
        expectNear(record.iorN, c.n);
        expectNear(record.iorK, c.k);
    }
}

// A material document with `external` as its first grid and valid second and third grids.
std::string materialDocument(const std::string& external) {
    // Two rows of two values, so each of the later grids holds four pairs.
    const std::string valid = withValues("0.1 0.2\n0.3 0.4");
    return "<scenedata><material><specular>"
           "<tabulated_external_reflection_coefficient>" +
           external +
           "</tabulated_external_reflection_coefficient>"
           "<tabulated_internal_reflection_coefficient>" +
           valid +
           "</tabulated_internal_reflection_coefficient>"
           "<tabulated_transmission_coefficient>" +
           valid + "</tabulated_transmission_coefficient></specular></material></scenedata>";
}

// `pairs` is what the table must hold after failures too: nothing after a count mismatch, the
// values in front of the bad one after a parse failure.
struct GridCase {
    const char* name;
    std::string grid;
    const char* error;  // empty for a valid grid
    Pairs pairs;
};

TEST(IorXml, GridsAreCheckedAndExpandedRowByRow) {
    // Rows are spread from start to end with both ends included, so three rows lie at 400, 600 and
    // 800 nm. Empty lines are no rows, but a line of blanks between two rows is one with no
    // values. In "x 2 3\n4 5 6\n7 8" the bad "x" is remembered while the walk goes on counting;
    // the short third row then becomes the error and the pairs are cleared. A declared column
    // count of 1e12 reserves room for 11 / 2 + 1 = 6 pairs at most, taken from the length of the
    // text.
    const GridCase cases[] = {
        {"two rows of three, at the start and the end wavelength",
         withValues("1 2 3\n4 5 6"),
         "",
         {{400, 1}, {400, 2}, {400, 3}, {800, 4}, {800, 5}, {800, 6}}},
        {"rows between start and end, tabs, CRLF and blank lines",
         withValues("\t1\t2\r\n\r\n\r\n3  4\r\n5 \t6\n"),
         "",
         {{400, 1}, {400, 2}, {600, 3}, {600, 4}, {800, 5}, {800, 6}}},
        {"declared counts that match",
         withValues("1 2\n3 4") + "<num_rows>2</num_rows><num_columns>2</num_columns>",
         "",
         {{400, 1}, {400, 2}, {800, 3}, {800, 4}}},
        {"no start and no end: wavelengths 0", "<values>1\n2</values>", "", {{0, 1}, {0, 2}}},
        {"one row", withValues("1 2 3"), "need at least 2 rows <values> data.", {}},
        {"no values", kRange, "", {}},
        {"values of blanks alone", withValues("<![CDATA[ \t ]]>"), "invalid <values> data.", {}},
        {"num_rows that differs",
         withValues("1\n2") + "<num_rows>3</num_rows>",
         "Mismatch between num_rows and <values> data: expected 3, found 2",
         {}},
        {"num_rows far beyond the text costs nothing",
         withValues("1\n2") + "<num_rows>1000000000000000000</num_rows>",
         "Mismatch between num_rows and <values> data: expected 1000000000000000000, found 2",
         {}},
        {"num_columns that differs",
         withValues("1 2 3\n4 5 6") + "<num_columns>1000000000000</num_columns>",
         "Mismatch between num_columns and <values> data at row 0: expected 1000000000000, found "
         "3",
         {}},
        {"a short row, checked before any value is read",
         withValues("x 2 3\n4 5 6\n7 8"),
         "Mismatch in column counts for <values> data at row 2: expected 3, found 2",
         {}},
        {"a row of blanks between two others",
         withValues("1 2\n \t \n3 4"),
         "Mismatch in column counts for <values> data at row 1: expected 2, found 0",
         {}},
        {"a bad value keeps the pairs before it",
         withValues("1 2\n3 4,5"),
         "Unable to parse <values> element 1,1: 4,5",
         {{400, 1}, {400, 2}, {800, 3}}},
    };
    for (const GridCase& c : cases) {
        SCOPED_TRACE(c.name);
        ComplexIorInfo record;
        LogCallScope scope;
        // A grid without <values> is the exception to the empty error: readXml returns before
        // parseValues could set a message, so the table is invalid and its error stays empty. The
        // case is recognised by its text.
        const bool valid = *c.error == '\0' && c.grid != kRange;
        // The second and third grids are valid, so the result of the whole document equals that of
        // the first grid.
        EXPECT_EQ(parseIorXml(String(materialDocument(c.grid).c_str()), record), valid);
        // Faults in a coefficient grid are kept in the table's own error and do not reach the log,
        // unlike those of a medium.
        EXPECT_TRUE(loggedErrors(scope).empty());
        const TabulatedCoefficients& table = record.externalReflection;
        EXPECT_EQ(table.valid, valid);
        EXPECT_EQ(table.error, c.error);
        expectNear(table.pairs, c.pairs);
        // Holds for grids that declare no counts as well, because parseValues stores the counts it
        // found in rows and columns.
        if (valid) EXPECT_EQ(table.pairs.size(), table.rows * table.columns);
        // The other two grids are read whatever became of the first.
        EXPECT_TRUE(record.internalReflection.valid);
        EXPECT_TRUE(record.transmission.valid);
        EXPECT_EQ(record.transmission.pairs.size(), 4u);
        EXPECT_TRUE(record.iorN.empty() && record.iorK.empty());
    }
}

TEST(IorXml, PresentFlagsTellWhatWasFoundAndParsed) {
    ComplexIorInfo record;
    // "far" and "-" are no numbers, so their elements are present yet their flags must stay false.
    // The result of the parse is not used; the flags and values are the subject here.
    const std::string document = materialDocument(
        "<start_wavelength>4e-7</start_wavelength><end_wavelength>far</end_wavelength>"
        "<num_rows>-</num_rows><num_columns>2</num_columns><values>1 2\n3 4</values>");
    parseIorXml(document.c_str(), record);
    const TabulatedCoefficients& table = record.externalReflection;
    EXPECT_TRUE(table.hasStart);
    EXPECT_FALSE(table.hasEnd);
    EXPECT_FALSE(table.hasRows);
    EXPECT_TRUE(table.hasColumns);
    EXPECT_TRUE(table.hasValues);
    EXPECT_EQ(table.valuesText, "1 2\n3 4");
    // The declared count could not be read, so this is the number of rows counted in the text.
    EXPECT_EQ(table.rows, 2u);
    // An end that did not parse stays 0, and the last row takes its wavelength from it: 400 × 0 +
    // 0 × 1 = 0.
    expectNear(table.pairs, {{400, 1}, {400, 2}, {0, 3}, {0, 4}});
}

TEST(IorXml, DocumentsOfNeitherKindGiveFalseSilently) {
    // The fourth text has a medium with an index but no absorption grid. A medium is recognised by
    // its grid, so the reader passes on without reporting anything missing.
    const char* const texts[] = {
        "",
        "this is no XML",
        "<scenedata><material/></scenedata>",
        "<scenedata><medium><basic><ior>1.5</ior></basic></medium></scenedata>",
        "<other><material><specular/></material></other>",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        ComplexIorInfo record;
        LogCallScope scope;
        EXPECT_FALSE(parseIorXml(text, record));
        EXPECT_TRUE(loggedErrors(scope).empty());
    }
}

TEST(IorXml, AMissingGridLeavesItsTableEmpty) {
    ComplexIorInfo record;
    // Must be gone afterwards although the document has no such element: a missing grid still gets
    // its table cleared.
    record.externalReflection.error = "from before";
    EXPECT_FALSE(parseIorXml(
        "<scenedata><material><specular><tabulated_transmission_coefficient><values>1\n2</values>"
        "</tabulated_transmission_coefficient></specular></material></scenedata>",
        record));
    EXPECT_EQ(record.externalReflection.error, "");
    EXPECT_FALSE(record.externalReflection.hasValues);
    // The two grids before this one failed, which makes the document's result false but does not
    // stop the third from being read.
    EXPECT_TRUE(record.transmission.valid);
    // The table holds two pairs at this point, so a null element has to empty it and not just
    // return false.
    EXPECT_FALSE(TabulatedCoefficients::readXml(nullptr, record.transmission));
    EXPECT_TRUE(record.transmission.pairs.empty());
}

TEST(IorXml, ParseValuesRebuildsThePairs) {
    TabulatedCoefficients table;
    // A table that never had values fails with a message here, whereas readXml given no values
    // leaves the message empty.
    EXPECT_FALSE(table.parseValues());
    EXPECT_EQ(table.error, "invalid <values> data.");
    table.hasValues = true;
    table.valuesText = "1 2\n3 4";
    // The start stays 0, so the two rows lie at 0 and at 1e-6 m, which is 1000 nm.
    table.endWavelength = 1e-6;
    ASSERT_TRUE(table.parseValues());
    // The second call must replace the pairs, not add to them; without the clearing there would be
    // eight. The counts stored by the first call are not taken as declared ones, because hasRows
    // and hasColumns are still false.
    ASSERT_TRUE(table.parseValues());
    EXPECT_EQ(table.error, "");
    expectNear(table.pairs, {{0, 1}, {0, 2}, {1000, 3}, {1000, 4}});
}

TEST(IorXml, FilesAreReadThroughTheSharedLoader) {
    qm::testing::TempFolder folder;
    qm::testing::writeBytes(folder / "glass.xml", mediumDocument(withValues("1 2 3 4 5")));
    ComplexIorInfo record;
    EXPECT_TRUE(loadIorXmlFile(qm::Path((folder / "glass.xml").c_str(), true), record));
    EXPECT_EQ(record.iorN.size(), 5u);
    // A folder is no regular file. The record still holds five pairs from the reading above, and
    // the failed loading must drop them.
    EXPECT_FALSE(loadIorXmlFile(qm::Path(folder.path().c_str(), true), record));
    EXPECT_TRUE(record.iorN.empty());
    EXPECT_FALSE(loadIorXmlFile(qm::Path((folder / "absent.xml").c_str(), true), record));
}

// Random material documents, with every separator the values may hold and with every fault a
// grid may have, for the oracle to read.
class RandomGrids {
public:
    std::string document() {
        std::string text = "<scenedata>\n<material><specular>\n";
        for (const char* name :
             {"tabulated_external_reflection_coefficient",
              "tabulated_internal_reflection_coefficient", "tabulated_transmission_coefficient"})
            text += std::string("<") + name + ">" + grid() + "</" + name + ">\n";
        return text + "</specular></material>\n</scenedata>\n";
    }

private:
    std::string grid() {
        // The intended shape; single rows appear as well and give the error for fewer than two.
        const int rows = between(1, 8), columns = between(1, 6);
        std::string text;
        if (chance(0.85)) text += "<start_wavelength>" + number(3e-7, 5e-7) + "</start_wavelength>";
        if (chance(0.85)) text += "<end_wavelength>" + number(6e-7, 9e-7) + "</end_wavelength>";
        // Each count is declared in about half of the grids, so both kinds of column message can
        // come up: against a declared count and against the first row.
        if (chance(0.5)) text += "<num_rows>" + count(rows) + "</num_rows>";
        if (chance(0.5)) text += "<num_columns>" + count(columns) + "</num_columns>";
        // Leaves the grid without a <values> element, which is a different outcome from one with
        // bad values.
        if (chance(0.05)) return text;
        text += "<values>" + pick({"", "\n", " \r\n\t"});
        for (int i = 0; i < rows; ++i) {
            // A row drawn anew may by chance get the regular width, so not every such row is a
            // fault.
            const int shown = chance(0.05) ? between(1, 6) : columns;
            for (int j = 0; j < shown; ++j) {
                text += chance(0.01) ? pick({"x", "1,5", "--"}) : number(0.0, 1.0);
                // The separator also follows the last value of a row, so trailing blanks and tabs
                // are covered and must not count as a value.
                text += pick({" ", "\t", "  ", " \t "});
            }
            // Repeated line ends make empty lines, which must not add to the number of rows.
            text += pick({"\n", "\r\n", "\n\n", "\r\n\r\n", "\n\n\n"});
        }
        return text + "</values>";
    }

    // About 10% of the counts are no number and read as undeclared, 9% are one too high and 81%
    // are right.
    std::string count(int right) {
        if (chance(0.1)) return "some";
        return std::to_string(chance(0.1) ? right + 1 : right);
    }
    std::string number(double low, double high) {
        char text[32];
        // Seventeen significant digits carry a double through text unchanged; the other form gives
        // short numbers with an exponent. Both fit the 32 bytes for the ranges used here.
        std::snprintf(text, sizeof text, chance(0.5) ? "%.17g" : "%.4e",
                      std::uniform_real_distribution<double>(low, high)(m_random));
        return text;
    }
    std::string pick(std::initializer_list<const char*> texts) {
        // The upper bound is inclusive, hence the 1 taken off. The list must not be empty.
        return texts.begin()[between(0, int(texts.size()) - 1)];
    }
    int between(int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(m_random);
    }
    bool chance(double p) { return std::bernoulli_distribution(p)(m_random); }

    // The fixed seed repeats the same documents from run to run. The standard does not fix what
    // the distributions return, so another standard library may give other documents. All draws
    // share this engine, so one draw added anywhere changes everything generated after it.
    std::mt19937 m_random{139};
};

// The oracle's "grid" line of one table (an empty error leaves a blank at the end).
std::string gridLine(const std::string& file, const char* name, const TabulatedCoefficients& t) {
    std::ostringstream out;
    // The five flags are printed as digits without a gap, in the order start, end, rows, columns,
    // values. A valid grid of 2 by 3 that declares no counts ends in "1 11001 2 3 ". The counts
    // are printed for failed grids too, so the oracle must leave them as the reader does at the
    // point of failure.
    out << "grid " << file << " " << name << " " << t.valid << " " << t.hasStart << t.hasEnd
        << t.hasRows << t.hasColumns << t.hasValues << " " << t.rows << " " << t.columns << " "
        << t.error.buf();
    return out.str();
}

TEST(IorXml, RandomGridsReadAsElementTreeReadsThem) {
    qm::testing::TempFolder folder;
    RandomGrids random;
    constexpr int kDocuments = 40;
    std::vector<std::string> names;
    for (int i = 0; i < kDocuments; ++i) {
        // Starting at 100 keeps three digits in each name, so sorting by name gives the order in
        // which the files are written and later compared.
        names.push_back("grids" + std::to_string(100 + i) + ".xml");
        qm::testing::writeBytes(folder / names.back(), random.document());
    }
    // Runs after all documents are written, since it gets the folder and not the single files.
    std::istringstream oracle(qm::vessa_sdk::testing::pythonOracle(
        "../../nodes/testdata/optical/tabulated_grids.py", folder.path()));
    std::string line;
    uint64 grids = 0, valid = 0;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        ComplexIorInfo record;
        // The result is not checked here; the valid flag of each table is compared below and says
        // more.
        loadIorXmlFile(qm::Path((folder / name).c_str(), true), record);
        // The oracle's output is read in sequence, so the tables must stand in the order in which
        // it prints them.
        const std::pair<const char*, const TabulatedCoefficients*> tables[] = {
            {"tabulated_external_reflection_coefficient", &record.externalReflection},
            {"tabulated_internal_reflection_coefficient", &record.internalReflection},
            {"tabulated_transmission_coefficient", &record.transmission},
        };
        for (const auto& [grid, table] : tables) {
            // Ends the test at once: after one missing or different line, all later lines would be
            // compared with the wrong grid.
            ASSERT_TRUE(std::getline(oracle, line)) << "the oracle stopped";
            ASSERT_EQ(line, gridLine(name, grid, *table));
            ++grids;
            valid += table->valid;
            // Invalid tables are walked as well, since those that stopped at a bad value keep the
            // pairs in front of it.
            for (const math::Vec2d& pair : table->pairs) {
                ASSERT_TRUE(std::getline(oracle, line));
                std::istringstream fields(line);
                std::string word, wavelength, value;
                // The numbers are taken as words and converted with strtod, so the comparison of
                // values can be exact.
                fields >> word >> wavelength >> value;
                ASSERT_EQ(word, "pair");
                // The values parse bit for bit; the wavelengths are one product sum, which a
                // processor with fused multiply-add may round once instead of twice.
                EXPECT_EQ(pair.y, std::strtod(value.c_str(), nullptr)) << line;
                EXPECT_NEAR(pair.x, std::strtod(wavelength.c_str(), nullptr), 1e-12) << line;
            }
        }
    }
    // The grids compared so far must use up the output; a pair the reader lost at the very end
    // would show here.
    EXPECT_FALSE(std::getline(oracle, line)) << "more grids from the oracle: " << line;
    // The random mix must hold both outcomes to be a test of either.
    EXPECT_EQ(grids, 3u * kDocuments);
    // With 120 grids, between 11 and 109 of them must be valid. A change to the probabilities or
    // to the seed has to keep within that.
    EXPECT_GT(valid, 10u);
    EXPECT_LT(valid, grids - 10);
}

// Two threads read different documents over and over; neither sees the other's data.
TEST(IorXmlConcurrency, TwoThreadsParseTheirOwnDocuments) {
    const std::string medium = mediumDocument(withValues("1 2 3 4 5 6 7"));
    const std::string material = materialDocument(withValues("1\t2\n3\t4\n5\t6"));
    // Each flag is written by one thread and read by the main thread after the join, so neither
    // needs a lock or an atomic.
    bool mediumRight = true, materialRight = true;
    std::thread first([&] {
        for (int i = 0; i < 50; ++i) {
            ComplexIorInfo record;
            // A wrong reading stays recorded, because the flag is tested first and the later
            // rounds then skip the parse. The empty grid table shows that nothing of the material
            // document got in.
            mediumRight = mediumRight && parseIorXml(medium.c_str(), record) &&
                          record.iorN.size() == 7 && record.externalReflection.pairs.empty();
        }
    });
    std::thread second([&] {
        for (int i = 0; i < 50; ++i) {
            ComplexIorInfo record;
            materialRight = materialRight && parseIorXml(material.c_str(), record) &&
                            record.externalReflection.pairs.size() == 6 && record.iorN.empty();
        }
    });
    // Both joins must come before the expectations, which read what the threads wrote.
    first.join();
    second.join();
    EXPECT_TRUE(mediumRight);
    EXPECT_TRUE(materialRight);
}

}  // namespace
}  // namespace qm::vessa_sdk::nodes
