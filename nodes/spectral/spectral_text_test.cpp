// The file loader of the spectral readers: what it refuses without reading; and their number
// reader.
#include "nodes/spectral/spectral_text.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <random>
#include <string>

#include "corelib/testing/file_test_support.h"
#include "nodes/spectral/ior_text.h"
#include "nodes/spectral/ior_xml.h"
#include "nodes/spectral/spd_text.h"

namespace qm::vessa_sdk::nodes {
namespace {

long peakResidentKib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The three readers on `path`, resolved and not: true when either read something. What was not
// read leaves the reset results.
bool eitherReaderReads(const std::string& path) {
    bool read = false;
    for (bool resolve : {true, false}) {
        ComplexIorInfo record;
        Spectrum curve;
        String quantity;
        if (loadIorTextFile(qm::Path(path.c_str(), resolve), record))
            read = true;
        else
            EXPECT_TRUE(record.iorN.empty() && record.iorK.empty());
        if (loadSpdFile(qm::Path(path.c_str(), resolve), curve, quantity))
            read = true;
        else
            EXPECT_TRUE(curve.empty() && quantity == "radiance");
        if (loadIorXmlFile(qm::Path(path.c_str(), resolve), record))
            read = true;
        else
            EXPECT_TRUE(record.iorN.empty() && record.iorK.empty());
    }
    return read;
}

const char* const kBothLayouts = "wl n\n0.5 1.33\n400 0.5\n";

TEST(SpectralTextFile, ReadsARegularFileWhetherOrNotItsPathWasResolved) {
    qm::testing::TempFolder folder;
    std::ofstream(folder / "lamp.txt") << kBothLayouts;
    for (bool resolve : {true, false}) {
        String text;
        EXPECT_TRUE(readSpectralTextFile(qm::Path((folder / "lamp.txt").c_str(), resolve), text));
        EXPECT_EQ(text, kBothLayouts);
    }
    EXPECT_TRUE(eitherReaderReads(folder / "lamp.txt"));
}

// Each of these would block, never end or fill the memory if it were read.
TEST(SpectralTextFile, RefusesWhatIsNoRegularFile) {
    qm::testing::TempFolder folder;
    ASSERT_EQ(mkfifo((folder / "pipe.txt").c_str(), 0600), 0);
    ASSERT_EQ(mkdir((folder / "folder.txt").c_str(), 0700), 0);
    for (const std::string& path :
         {folder / "pipe.txt", folder / "folder.txt", std::string("/dev/zero")}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(eitherReaderReads(path));
    }
}

TEST(SpectralTextFile, RefusesAFileAboveTheLimitWithoutReadingIt) {
    qm::testing::TempFolder folder;
    const std::string path = folder / "huge.txt";
    std::ofstream(path) << kBothLayouts;
    // Sparse: 65 MiB on the books, one block on the disk.
    ASSERT_EQ(truncate(path.c_str(), off_t(65) << 20), 0);
    const long before = peakResidentKib();
    String text;
    EXPECT_FALSE(readSpectralTextFile(qm::Path(path.c_str(), true), text));
    EXPECT_TRUE(text.isEmpty());
    EXPECT_FALSE(eitherReaderReads(path));
    // A read of the file would raise the peak by its 65 MiB; the 1 MiB file buffer may come.
    EXPECT_LT(peakResidentKib() - before, 16 * 1024);
}

// The general reader is the oracle: every text, plain or not, must give its bits (or its
// refusal), signed zeros and the values either side of the fast path's limits included.
TEST(SpectralNumbers, ParseDecimalReadsWhatStringParseReads) {
    std::vector<std::string> texts = {
        "0", "-0", "0.0", "-0.000", "1.", ".5", "-.5", ".", "-", "", "+1.5", "1e5", "1E-5",
        "2.5e+3", "1e", "1e-", "1e+", "1.5e0007", "1.5.3", "1.5-3", "--1", "1-", "e5", "nan", "inf",
        "-inf", "9007199254740992", "9007199254740993", "9007199254740993.0", "1e22", "1e23",
        "1e-22", "1e-23", "123456789012345678", "1234567890123456789", "12345678901234567890",
        "0.0000000000000000001", "4.9e-324", "1.7976931348623157e308", "1e400", "-1e400", "1e-400",
        "0x10", "1,5", "0.1 ", " 0.1", "00000000000000000001",
        // Past 2^64 the digits wrap, here to 1 and to 2^53 + 1.
        "18446744073709551617", "0.18446744073709551617", "18446744073709551616009007199254740993"};
    std::mt19937_64 random(7);
    char text[64];
    for (int i = 0; i < 20000; ++i) {
        const double value = std::uniform_real_distribution<double>(-1.0, 1.0)(random) *
                             std::pow(10.0, std::uniform_int_distribution<int>(-30, 30)(random));
        const int precision = std::uniform_int_distribution<int>(1, 18)(random);
        std::snprintf(text, sizeof text,
                      i % 3 == 0   ? "%.*f"
                      : i % 3 == 1 ? "%.*e"
                                   : "%.*g",
                      precision, value);
        texts.emplace_back(text);
    }
    for (const std::string& t : texts) {
        double fast = -7.0, general = -7.0;
        const bool read = parseDecimal(t, fast);
        EXPECT_EQ(read, String::parse(textOf(t), general)) << t;
        EXPECT_EQ(std::memcmp(&fast, &general, sizeof fast), 0)
            << t << ": " << fast << " " << general;
    }
}

}  // namespace
}  // namespace qm::vessa_sdk::nodes
