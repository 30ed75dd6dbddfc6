/*
 * Checks the step from a file to a light's table: whether a load succeeds, what it leaves in the
 * table and what it logs. Fixtures are copied into a temporary folder under names chosen per test,
 * because the extension selects the reader and the path is the key under which a file's message is
 * remembered. Loads run inside consoleOutputOf where their log matters, and the captured text is
 * searched for messages that include the path. The last two tests repeat loads, first in one
 * thread and then in eight, to show that a file logs once.
 */
#include "core/lights/photometric/photometric_loader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "corelib/test_support.h"
#include "corelib/testing/file_test_support.h"

namespace qm::vessa {
namespace {

using qm::testing::TempFolder;

std::string loaderFixtureText(const std::string& name) {
    std::ifstream in(std::string(VESSA_PHOTOMETRIC_TESTDATA) + "/files/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A copy of the fixture in the folder, under its own name: the report table keys on the path
// for the life of the process, so every test needs paths of its own.
std::string copied(const TempFolder& folder, const std::string& fixture, const std::string& name) {
    const std::string path = folder / name;
    // Writing to a name already in use replaces the old content, which is how a test breaks or
    // mends a file between two loads.
    std::ofstream(path, std::ios::binary) << loaderFixtureText(fixture);
    return path;
}

size_t occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    // The search goes on one character after each match, so overlapping matches count too.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

bool loads(PhotometricTable& table, const std::string& path) {
    return PhotometricLoader::load(table, String(path.c_str()));
}

TEST(PhotometricLoad, MessagesOfEachOutcome) {
    TempFolder folder;
    // The fixture gives the content and the name gives the extension, so a file can be handed to
    // the reader of the other format.
    struct Case {
        const char* fixture;
        const char* name;
        bool loads;
        std::string message;  // before the path
    };
    // "good.LDT" shows that the extension's case does not matter. The missing file's fixture is
    // never copied.
    const Case cases[] = {
        {"lm63_1986.ies", "old.ies", true, "IES loader: First line did not start with IESNA "},
        {"lm63_2002.ies", "good.ies", true, ""},
        {"no_tilt.ies", "no_tilt.ies", false, "IES loader: TILT propertie not found: "},
        {"truncated.ies", "short.ies", false,
         "IES loader: Error reading <vertical angles> property: "},
        {"upper.ies", "upper.ies", false, "IES loader: unsupported photometric angles: "},
        {"isym2.ldt", "good.LDT", true, ""},
        // The error comes first; the file's warning is its second message and stays quiet.
        {"truncated.ies", "not_eulumdat.ldt", false, "LDT loader: Error reading <Ng> property: "},
        {"lm63_2002.ies", "missing.ies", false, "IES loader: Failed reading file: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder / c.name;
        if (std::string(c.name) != "missing.ies") copied(folder, c.fixture, c.name);
        PhotometricTable table;
        bool result = false;
        // The load's result leaves the callback through the captured variable, as the call itself
        // returns the log text.
        const std::string log = qm::testing::consoleOutputOf([&] { result = loads(table, path); });
        EXPECT_EQ(result, c.loads);
        if (c.message.empty()) {
            EXPECT_EQ(log, "");
        } else {
            EXPECT_EQ(occurrences(log, c.message + path), 1u) << log;
            // Counts messages of either loader, so a second one with another text, such as a
            // warning after the error, would fail here.
            EXPECT_EQ(occurrences(log, "loader: "), 1u) << log;
        }
        // A failed read leaves the new table empty. "upper.ies" reads well and its values are
        // assigned before its angles are found unsupported, so that load returns false with a
        // filled table.
        EXPECT_EQ(table.values.empty(), !c.loads && std::string(c.name) != "upper.ies");
    }
}

TEST(PhotometricLoad, AFailedReadKeepsTheTableAndAMendedFileLoadsAgain) {
    TempFolder folder;
    const std::string path = copied(folder, "lm63_1995.ies", "mended.ies");
    PhotometricTable table;
    ASSERT_TRUE(loads(table, path));
    const std::vector<float> before(table.values.begin(), table.values.end());

    copied(folder, "no_tilt.ies", "mended.ies");
    qm::testing::consoleOutputOf([&] { EXPECT_FALSE(loads(table, path)); });
    // The failing load went through the same table, so equal values show that it is not touched
    // before the read succeeds.
    EXPECT_EQ(std::vector<float>(table.values.begin(), table.values.end()), before);

    copied(folder, "lm63_2002.ies", "mended.ies");
    ASSERT_TRUE(loads(table, path));
    // 7 x 5 values of the 2002 file replace the 5 x 3 of the first one. The message remembered for
    // this path silences later reports but does not stop the file from being read again.
    EXPECT_EQ(table.values.size(), 35u);
}

// The log drops a message equal to the one before it, so the broken file's loads alternate
// with another file's: only the report table can keep the second one quiet.
TEST(PhotometricLoad, EachFileReportsOnce) {
    TempFolder folder;
    const std::string broken = copied(folder, "no_tilt.ies", "broken.ies");
    const std::string other = copied(folder, "truncated.ies", "other.ies");
    const std::string log = qm::testing::consoleOutputOf([&] {
        PhotometricTable first, second;
        // Nine loads in all, six of the broken file and three of the other, must leave two
        // messages.
        for (int i = 0; i < 3; ++i) {
            loads(first, broken);
            loads(second, other);
            loads(second, broken);  // a second light of the same file
        }
    });
    EXPECT_EQ(occurrences(log, "TILT propertie not found: " + broken), 1u) << log;
    EXPECT_EQ(occurrences(log, "<vertical angles> property: " + other), 1u) << log;
    EXPECT_EQ(occurrences(log, "IES loader: "), 2u) << log;
}

TEST(PhotometricReportConcurrency, EightLoadersOfOneFileLogOnce) {
    TempFolder folder;
    const std::string broken = copied(folder, "no_tilt.ies", "shared.ies");
    const std::string other = copied(folder, "truncated.ies", "shared_other.ies");
    const std::string log = qm::testing::consoleOutputOf([&] {
        std::vector<std::thread> threads;
        // 8 threads x 20 rounds x 2 files make 320 loads. The lookup and the insert in reportOnce
        // happen under one lock; apart, several threads could find no entry and all log.
        for (int t = 0; t < 8; ++t)
            threads.emplace_back([&] {
                // Each thread fills a table of its own, since load writes to it without a lock;
                // the report table is what they share.
                PhotometricTable table;
                for (int i = 0; i < 20; ++i) {
                    loads(table, broken);
                    loads(table, other);
                }
            });
        // Joined inside the callback, so that all messages are written before the capture ends and
        // the captured locals outlive the threads.
        for (std::thread& thread : threads) thread.join();
    });
    EXPECT_EQ(occurrences(log, "TILT propertie not found: " + broken), 1u) << log;
    EXPECT_EQ(occurrences(log, "<vertical angles> property: " + other), 1u) << log;
}

}  // namespace
}  // namespace qm::vessa
