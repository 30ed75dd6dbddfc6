/*
 * Checks what the IES and EULUMDAT readers make of good, edited, cut, oversized and missing files,
 * down to the exact error and warning texts. Fixture texts are changed in memory, written to a
 * temporary folder and read back through readFile, which gives both record types one result form.
 * Messages that name the file end with its path, so the case tables hold the part before it and
 * the tests append the path at run time. Records are inspected after some failures too, since
 * counts read before the failing item stay in them and tables must not have been filled.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "core/lights/photometric/ies_file.h"
#include "core/lights/photometric/ldt_file.h"
#include "core/lights/photometric/photometric_text.h"
#include "corelib/testing/file_test_support.h"

namespace qm::vessa {
namespace {

using qm::testing::TempFolder;

std::string fixturePath(const std::string& name) {
    return std::string(VESSA_PHOTOMETRIC_TESTDATA) + "/files/" + name;
}

// Binary mode keeps the bytes as stored, so the line endings in a test come from the variant and
// not from the platform. A fixture that cannot be opened gives an empty text.
std::string fixtureText(const std::string& name) {
    std::ifstream in(fixturePath(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeText(const std::string& path, const std::string& text) {
    // The temporary stream is closed at the end of this statement, so the whole text is on disk
    // before a reader opens the file. Opening it also truncates, which lets a loop reuse one path
    // for all its cases.
    std::ofstream(path, std::ios::binary) << text;
}

// The same text as written on Windows: every line ends with CR LF.
std::string withCrlf(const std::string& text) {
    std::string out;
    for (char c : text) {
        // A CR goes in front of each LF, so "a\nb" becomes "a\r\nb". The input must have bare LF
        // endings, or its lines would end with two CRs.
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// The forms a file may arrive in; each must read the same.
struct Variant {
    const char* name;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    std::string (*make)(const std::string&);
};
// The BOM form also has CR LF endings, so it checks both at once: the mark must not become part of
// the first line, and no CR may stay at the end of a value.
const Variant kVariants[] = {
    {"lf", [](const std::string& text) { return text; }},
    {"crlf", withCrlf},
    {"bom", [](const std::string& text) { return "\xEF\xBB\xBF" + withCrlf(text); }},
};

// The fixture written in the folder in the variant's form; its path.
std::string writtenVariant(const TempFolder& folder, const Variant& variant, const char* file) {
    // The variant's name goes in front, as in "crlf_isym0.ldt", so the forms of one fixture do not
    // overwrite each other and the extension is kept.
    const std::string path = folder / (std::string(variant.name) + "_" + file);
    writeText(path, variant.make(fixtureText(file)));
    return path;
}

// The text with line `index` (from 0) replaced.
std::string replaceLine(const std::string& text, size_t index, const std::string& line) {
    std::istringstream in(text);
    std::string out, current;
    // Each line is written back with an LF, so a last line without one gains it. An index past the
    // end leaves the lines as they are.
    for (size_t i = 0; std::getline(in, current); ++i) out += (i == index ? line : current) + "\n";
    return out;
}

std::string replaceFirst(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    // A pattern that is not found fails the test but does not stop it; the text then comes back
    // unedited. Without this check a case could test the unchanged fixture.
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// The reader's outcome as standard strings, so that it compares directly with a message built from
// a prefix and a path.
struct ReadResult {
    bool ok = false;
    std::string error, warning;
};

// Works for both file types because their static read functions take the same arguments. The
// record belongs to the caller, who can look at what a failed read left in it.
template <class Record>
ReadResult readFile(const std::string& path, Record& record) {
    String error, warning;
    ReadResult result;
    result.ok = Record::read(String(path.c_str()), error, warning, record);
    result.error = error.buf();
    result.warning = warning.buf();
    return result;
}

TEST(IesFileRead, FixturesInEveryLineEnding) {
    // One fixture and what its record must hold. The counts are checked for failed reads as well,
    // the candela values just for good ones.
    struct Case {
        const char* file;
        bool ok;
        const char* error;    // before the path; "" for none
        const char* warning;  // before the path; "" for none
        const char* format;
        const char* tilt;
        int32 vertical, horizontal, tiltAngles;
        float firstCandela, lastCandela, maxCandela;
    };
    // The 1986 file has no format line, which is a warning and not an error. The truncated file
    // fails at its vertical angles, after its counts 3 and 1 were read, so those stay in the
    // record while the read returns false.
    const Case cases[] = {
        {"lm63_1986.ies", true, "", "First line did not start with IESNA ", "", "NONE", 5, 1, 0,
         120, 5, 120},
        {"lm63_1995.ies", true, "", "", ":LM-63-1995", "NONE", 5, 3, 0, 200, 6, 200},
        {"lm63_2002.ies", true, "", "", ":LM-63-2002", "INCLUDE", 7, 5, 3, 300, 60, 330},
        {"no_tilt.ies", false, "TILT propertie not found: ", "", ":LM-63-2002", "", 0, 0, 0, 0, 0,
         0},
        {"truncated.ies", false, "Error reading <vertical angles> property: ", "", ":LM-63-2002",
         "NONE", 3, 1, 0, 0, 0, 0},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        for (const Variant& variant : kVariants) {
            SCOPED_TRACE(std::string(c.file) + " " + variant.name);
            const std::string path = writtenVariant(folder, variant, c.file);
            IesFile record;
            const ReadResult result = readFile(path, record);
            EXPECT_EQ(result.ok, c.ok);
            EXPECT_EQ(result.error, *c.error ? c.error + path : "");
            EXPECT_EQ(result.warning, *c.warning ? c.warning + path : "");
            EXPECT_STREQ(record.format.buf(), c.format);
            EXPECT_STREQ(record.tilt.buf(), c.tilt);
            EXPECT_EQ(record.verticalAngleCount, c.vertical);
            EXPECT_EQ(record.horizontalAngleCount, c.horizontal);
            EXPECT_EQ(record.tiltAngleCount, c.tiltAngles);
            if (!c.ok) continue;
            // Stops the test on a wrong size, because front() and back() below are undefined on an
            // empty vector. The sizes are 5 x 1 = 5, 5 x 3 = 15 and 7 x 5 = 35.
            ASSERT_EQ(record.candela.size(), size_t(c.vertical * c.horizontal));
            EXPECT_EQ(record.candela.front(), c.firstCandela);
            EXPECT_EQ(record.candela.back(), c.lastCandela);
            EXPECT_EQ(record.maxCandela, c.maxCandela);
        }
    }
}

TEST(IesFileRead, HeaderTiltAndKeywords) {
    IesFile record;
    ASSERT_TRUE(readFile(fixturePath("lm63_2002.ies"), record).ok);
    EXPECT_EQ(record.lampToLuminaireGeometry, 1);
    EXPECT_EQ(record.tiltAngles, (std::vector<float>{0, 45, 90}));
    EXPECT_EQ(record.tiltFactors, (std::vector<float>{1.0f, 0.95f, 0.9f}));
    EXPECT_EQ(record.lampCount, 2);
    EXPECT_EQ(record.lumensPerLamp, 500);
    EXPECT_EQ(record.candelaMultiplier, 1.5f);
    EXPECT_EQ(record.width, 0.5f);
    EXPECT_EQ(record.inputWatts, 100.0f);
    // The loader picks the table's symmetry from these limits: a vertical range of 0 to 180 and
    // several horizontal angles from 0 to 360 make a full distribution.
    EXPECT_EQ(record.verticalMin, 0);
    EXPECT_EQ(record.verticalMax, 180);
    EXPECT_EQ(record.horizontalMax, 360);
    EXPECT_EQ(record.keywords.at("ISSUEDATE"), "2002-01-01");

    // Values split by commas and across lines read as one a line would; a keyword's first
    // value wins and lines without a value or brackets add nothing.
    ASSERT_TRUE(readFile(fixturePath("lm63_1995.ies"), record).ok);
    // The record still held the 2002 file before this read, so the exact lists and the keyword
    // count also show that nothing of the earlier file is left.
    EXPECT_EQ(record.verticalAngles, (std::vector<float>{0, 22.5f, 45, 67.5f, 90}));
    EXPECT_EQ(record.horizontalAngles, (std::vector<float>{0, 45, 90}));
    // Values lie plane by plane with 5 vertical angles each, so index 5 is the first value of the
    // second plane and index 14 (5 x 3 - 1) the last of the third.
    EXPECT_EQ(record.candela[5], 200);
    EXPECT_EQ(record.candela[14], 6);
    EXPECT_EQ(record.keywords.size(), 2u);
    EXPECT_EQ(record.keywords.at("MANUFAC"), "Example Works");
}

// Counts from outside are checked before anything is allocated: a negative count, a count
// past the limit or a table past the value limit fails with the count's own message.
TEST(IesFileRead, ImpossibleCountsAreRefused) {
    const std::string base = fixtureText("lm63_2002.ies");
    // Lamps, lumens per lamp, multiplier, then the vertical count 7 and the horizontal count 5.
    // The cases change one or both of these counts and leave the rest of the line alone.
    const std::string header = "2 500 1.5 7 5 1 1 0.5 0.6 0.1";
    struct Case {
        std::string from, to;
        const char* error;
    };
    // 1e30 and nan must be refused while still floating point, since converting them to an integer
    // is undefined. With 2000 x 2000 the vertical count passes, and the table of 4,000,000 values
    // is refused at the horizontal count, where its size is first known. The pattern "\n3\n" finds
    // the line that holds nothing but the tilt angle count. The last case is no count: it puts a
    // word where the input watts belong.
    const Case cases[] = {
        {header, "2 500 1.5 -7 5 1 1 0.5 0.6 0.1", "Error reading <#vertical angles> property: "},
        {header, "2 500 1.5 0 5 1 1 0.5 0.6 0.1", "Error reading <#vertical angles> property: "},
        {header, "2 500 1.5 1e30 5 1 1 0.5 0.6 0.1", "Error reading <#vertical angles> property: "},
        {header, "2 500 1.5 nan 5 1 1 0.5 0.6 0.1", "Error reading <#vertical angles> property: "},
        {header, "2 500 1.5 7 -5 1 1 0.5 0.6 0.1", "Error reading <#horizontal angles> property: "},
        {header, "2 500 1.5 7 10001 1 1 0.5 0.6 0.1",
         "Error reading <#horizontal angles> property: "},
        {header, "2 500 1.5 2000 2000 1 1 0.5 0.6 0.1",
         "Error reading <#horizontal angles> property: "},
        {"\n3\n", "\n-3\n", "Error reading <#tilt angles> property: "},
        {"\n3\n", "\n100000\n", "Error reading <#tilt angles> property: "},
        {"1.0 1.0 100", "1.0 1.0 watts", "Error reading <input watts> property: "},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        const std::string path = folder / "counts.ies";
        writeText(path, replaceFirst(base, c.from, c.to));
        IesFile record;
        const ReadResult result = readFile(path, record);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.error, c.error + path);
        // 35 is the unedited table, 7 x 5, so a refused count must not have made the vector any
        // larger.
        EXPECT_LE(record.candela.size(), 35u);
    }
}

TEST(PhotometricFileRead, MissingAndOversizedFilesAreReadErrors) {
    TempFolder folder;
    const std::string huge = folder / "huge.ies";
    writeText(huge, fixtureText("lm63_2002.ies"));
    // Growing the file keeps its valid IES text at the start and fills the rest with zeros, so it
    // is the size, one byte over the limit, that makes the read fail.
    std::filesystem::resize_file(huge, kPhotometricFileLimit + 1);
    // The third path is the folder itself, which exists but cannot be read as a file. Both readers
    // get all three paths, whatever the extension, and must give the same message.
    for (const std::string& path : {folder / "missing.ies", huge, folder.path()}) {
        SCOPED_TRACE(path);
        IesFile ies;
        LdtFile ldt;
        EXPECT_EQ(readFile(path, ies).error, "Failed reading file: " + path);
        EXPECT_EQ(readFile(path, ldt).error, "Failed reading file: " + path);
    }
}

TEST(LdtFileRead, SymmetriesKeepTheirPlanes) {
    // The expected planes are numbered from 1 and may run past Mc: with 15 degree steps, symmetry
    // 3 starts at plane 19, (19 - 1) x 15 = 270, and ends at plane 31, 30 x 15 = 450, which is C90
    // one turn on.
    struct Case {
        const char* file;
        int32 symmetry, firstPlane, lastPlane;
    };
    // Mc 24: all planes, one, C0-C180, C270-C90 and C0-C90.
    const Case cases[] = {
        {"isym0.ldt", 0, 1, 24},  {"isym1.ldt", 1, 1, 1}, {"isym2.ldt", 2, 1, 13},
        {"isym3.ldt", 3, 19, 31}, {"isym4.ldt", 4, 1, 7},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        for (const Variant& variant : kVariants) {
            SCOPED_TRACE(std::string(c.file) + " " + variant.name);
            const std::string path = writtenVariant(folder, variant, c.file);
            LdtFile record;
            const ReadResult result = readFile(path, record);
            EXPECT_TRUE(result.ok) << result.error;
            EXPECT_EQ(result.warning, "");
            EXPECT_EQ(record.manufacturer, String("Example Works isym ") + char('0' + c.symmetry));
            EXPECT_EQ(record.symmetry, c.symmetry);
            EXPECT_EQ(record.planeCount, 24);
            EXPECT_EQ(record.firstPlane, c.firstPlane);
            EXPECT_EQ(record.lastPlane, c.lastPlane);
            EXPECT_EQ(record.gammaCount, 7);
            EXPECT_EQ(record.planeSpacing, 15);
            EXPECT_EQ(record.gammaSpacing, 30);
            EXPECT_EQ(record.luminousAreaHeightC270, 40);
            EXPECT_EQ(record.lightOutputRatio, 85);
            ASSERT_EQ(record.lampSets.size(), 1u);
            EXPECT_EQ(record.lampSets[0].lampType, String("LED"));
            EXPECT_EQ(record.lampSets[0].totalFlux, 1000);
            EXPECT_EQ(record.lampSets[0].colourAppearance, 3000);   // "3000K"
            EXPECT_EQ(record.lampSets[0].colourRenderingGroup, 1);  // "1B"
            EXPECT_EQ(record.lampSets[0].wattage, 12.5f);
            EXPECT_EQ(record.directRatios[9], 0.85f);
            // The angle list covers all 24 planes even when the file holds values for fewer, so it
            // ends at 23 x 15 = 345 for each symmetry.
            EXPECT_EQ(record.planeAngles.back(), 345);
            EXPECT_EQ(record.gammaAngles.back(), 180);
            // The held planes times 7 gammas: 168 values for symmetry 0, 7 for 1, 91 for 2 and 3,
            // and 49 for 4. Symmetry 3 starts at C270, so its first value is 200 + 18 x 5 = 290;
            // the others start at C0 with 200.
            ASSERT_EQ(record.intensities.size(), size_t(record.heldPlaneCount() * 7));
            // The first kept plane's C angle over 3, plus 200, at gamma 0.
            EXPECT_EQ(record.intensities[0], 200 + ((c.firstPlane - 1) % 24) * 5);
        }
    }
}

// Edits of one line of a good file: what each reads as, or the message it fails with.
TEST(LdtFileRead, LineEdits) {
    const std::string base = fixtureText("isym1.ldt");
    // The index from 0 of the first intensity line, 73: 26 header lines, 6 for the one lamp set,
    // 10 direct ratios, 24 C angles and 7 gamma angles. All 24 C angles count although symmetry 1
    // keeps one plane.
    const size_t firstIntensity = 26 + 6 + 10 + 24 + 7;
    // One edited line and its outcome. The last two fields are compared after a successful read,
    // so failing cases leave them 0.
    struct Case {
        size_t line;
        std::string text;
        bool ok;
        const char* error;  // before the path, or the whole message with `plain`
        bool plain;
        const char* warning;
        float intensity;
        int32 colourAppearance;
    };
    // A comma works as a decimal point, leading blanks and trailing text are skipped, and a second
    // separator ends the number, so "12.5,3" is 12.5. An integer field drops the fraction: "12,5"
    // gives 12. Text without a number leaves the field at its reset value 0 with a warning, which
    // is harmless for the colour appearance but makes "none" fail as a plane count of 0, with both
    // messages set.
    const Case cases[] = {
        {firstIntensity, "12,5", true, "", false, "", 12.5f, 3000},
        {firstIntensity, " -3,25 cd", true, "", false, "", -3.25f, 3000},
        {firstIntensity, "12.5,3", true, "", false, "", 12.5f, 3000},
        {firstIntensity, "7e1", true, "", false, "", 70, 3000},
        {29, "12,5", true, "", false, "", 200, 12},
        {29, "warm white", true, "", false, "Some values could not be read", 200, 0},
        {2, "7", false, "Error reading light symmetry", true, "", 0, 0},
        {3, "-24", false, "Error reading <Mc> property: ", false, "", 0, 0},
        {3, "0", false, "Error reading <Mc> property: ", false, "", 0, 0},
        {3, "none", false, "Error reading <Mc> property: ", false, "Some values could not be read",
         0, 0},
        {3, "20000", false, "Error reading <Mc> property: ", false, "", 0, 0},
        {5, "-7", false, "Error reading <Ng> property: ", false, "", 0, 0},
        {5, "99999999999", false, "Error reading <Ng> property: ", false, "", 0, 0},
        {25, "-1", false, "Error reading <Number of standard sets of lamps> property: ", false, "",
         0, 0},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.line) + ": " + c.text);
        const std::string path = folder / "edit.ldt";
        writeText(path, replaceLine(base, c.line, c.text));
        LdtFile record;
        const ReadResult result = readFile(path, record);
        EXPECT_EQ(result.ok, c.ok);
        // Three forms: the message alone when it does not name the file, the message with the
        // path, or the empty string for a good read.
        EXPECT_EQ(result.error, c.plain ? std::string(c.error) : *c.error ? c.error + path : "");
        EXPECT_EQ(result.warning, c.warning);
        if (!c.ok) {
            // Counts and symmetry come before the table in the file, so a refusal there must leave
            // it empty.
            EXPECT_TRUE(record.intensities.empty());
            continue;
        }
        EXPECT_EQ(record.intensities[0], c.intensity);
        EXPECT_EQ(record.lampSets[0].colourAppearance, c.colourAppearance);
    }
}

TEST(LdtFileRead, HugeCountsFromOutsideAreRefused) {
    // Two negative counts would multiply to a positive table size.
    std::string text = replaceLine(fixtureText("isym0.ldt"), 3, "-100000");
    text = replaceLine(text, 5, "-100000");
    // 10000 planes pass on their own; with 1000 gammas the table would have 10,000,000 values. The
    // refusal therefore names Ng, the later of the two lines, where the product is first known.
    const std::string product =
        replaceLine(replaceLine(fixtureText("isym0.ldt"), 3, "10000"), 5, "1000");
    TempFolder folder;
    struct Case {
        std::string text;
        const char* error;
    };
    for (const Case& c : {Case{text, "Error reading <Mc> property: "},
                          Case{product, "Error reading <Ng> property: "}}) {
        const std::string path = folder / "counts.ldt";
        writeText(path, c.text);
        LdtFile record;
        const ReadResult result = readFile(path, record);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.error, c.error + path);
        EXPECT_TRUE(record.intensities.empty());
    }
}

TEST(LdtFileRead, EveryMissingLineNamesItsField) {
    // Cut after each line in turn: the read fails with the message of the next line's field.
    const std::string base = fixtureText("isym1.ldt");
    struct Case {
        size_t keptLines;
        const char* error;
    };
    const Case cases[] = {
        {0, "Error reading <Manufacturer> property: "},
        {4, "Error reading <Dc> property: "},
        {11, "Error reading <Date/user> property: "},
        {20, "Error reading <Height of luminous area C270-plane> property: "},
        {26, "Error reading <Number of lamps> property: "},
        {31, "Error reading <Wattage including ballast> property: "},
        {35, "Error reading <Direct ratios for room indices k = 0.6 ... 5> property: "},
        {50, "Error reading <Angles C> property: "},
        {70, "Error reading <Angles G> property: "},
        {75, "Error reading <Luminous intensity distribution> property: "},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keptLines);
        std::istringstream in(base);
        std::string cut, line;
        // The count is tested before getline, so 0 kept lines gives an empty file. That must fail
        // at the manufacturer's line and not as an unreadable file.
        for (size_t i = 0; i < c.keptLines && std::getline(in, line); ++i) cut += line + "\n";
        const std::string path = folder / "cut.ldt";
        writeText(path, cut);
        LdtFile record;
        const ReadResult result = readFile(path, record);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.error, c.error + path);
    }
}

}  // namespace
}  // namespace qm::vessa
