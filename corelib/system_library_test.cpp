#include "corelib/system_library.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "corelib/test_support.h"

namespace {

using qm::testing::consoleOutputOf;
using ::testing::HasSubstr;

TEST(SystemLibrary, BoundCallsReachTheLibrary) {
    using Version = const char* (*)();
    Version version = nullptr;
    const std::string log = consoleOutputOf([&] {
        qm::SystemLibrary library("libz.so.1", "Checksums");
        library.bind(version, "zlibVersion");
        EXPECT_TRUE(library.complete());
    });
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version()[0], '1');
    EXPECT_EQ(log.find("unavailable"), std::string::npos) << log;
}

// Each failure is one error line naming what is lost, the library and the loader's reason; a
// library that did not open logs nothing more for the calls bound after it.
TEST(SystemLibrary, FailuresLogOneErrorEachAndLeaveTheLibraryIncomplete) {
    struct Case {
        const char* soname;
        const char* name;
        std::string error;
    };
    const Case cases[] = {
        {"libvessa-no-such-library.so.7", "zlibVersion",
         "Checksums are unavailable: libvessa-no-such-library.so.7 could not be opened: "},
        {"libz.so.1", "vessaNoSuchCall",
         "Checksums are unavailable: libz.so.1 lacks vessaNoSuchCall: "},
        // The C library is a dependency of libz, not libz itself.
        {"libz.so.1", "malloc", "Checksums are unavailable: libz.so.1 lacks malloc: "},
    };
    for (const Case& c : cases) {
        void (*call)() = nullptr;
        bool complete = true;
        const std::string log = consoleOutputOf([&] {
            qm::SystemLibrary library(c.soname, "Checksums");
            library.bind(call, c.name);
            complete = library.complete();
        });
        EXPECT_FALSE(complete) << c.name;
        EXPECT_EQ(call, nullptr) << c.name;
        EXPECT_THAT(log, HasSubstr(c.error)) << log;
        EXPECT_EQ(log.find("unavailable", log.find("unavailable") + 1), std::string::npos) << log;
    }
}

}  // namespace
