// The shared library can be unloaded: closing the last handle to it removes it from the
// process. A program of its own, so that no other test holds the library open.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "corelib/testing/built_file_test_support.h"
#include "corelib/types.h"

namespace {

// Whether any mapping of the process comes from `path`.
bool mapped(const std::string& path) {
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);)
        if (line.ends_with(path)) return true;
    return false;
}

TEST(LibraryUnload, ClosingTheLastHandleUnmapsTheLibrary) {
    const std::string library = std::filesystem::canonical(VESSA_ENGINE_SDK_LIBRARY).string();
    ASSERT_FALSE(mapped(library));

    void* handle = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << ::dlerror();
    using BuildDate = qm::uint64 (*)();
    const auto buildDate = reinterpret_cast<BuildDate>(::dlsym(handle, "vessaBuildDate"));
    ASSERT_NE(buildDate, nullptr) << ::dlerror();
    buildDate();
    EXPECT_TRUE(mapped(library));

    EXPECT_EQ(::dlclose(handle), 0) << ::dlerror();
    EXPECT_FALSE(mapped(library));
    EXPECT_EQ(::dlopen(library.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
}

}  // namespace
