// The file loader of the spectral readers: what it refuses without reading.
#include "nodes/spectral/spectral_text.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "corelib/testing/file_test_support.h"
#include "nodes/spectral/ior_text.h"
#include "nodes/spectral/spd_text.h"

namespace qm::vessa_sdk::nodes {
namespace {

long peakResidentKib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Both readers on `path`, resolved and not: true when either read something. What was not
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

}  // namespace
}  // namespace qm::vessa_sdk::nodes
