// The test side of the test plug-ins: the path of each, and the test plug-in's record of calls,
// kept resident for the whole test so the record outlives every LibInfo that loads it.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "corelib/testing/built_file_test_support.h"
#include "sdk/defs/lib_info.h"
#include "sdk/testdata/plugins/plugin_state.h"

namespace qm::vessa_sdk::testing {

inline const char* nodeLibraryPath() {
    return VESSA_TEST_NODE_LIBRARY;
}
inline const char* helpedLibraryPath() {
    return VESSA_TEST_HELPED_LIBRARY;
}

// Opens the test plug-in and resets its record; closes it at the end.
class TestPlugin {
public:
    TestPlugin() : m_handle(dlopen(nodeLibraryPath(), RTLD_NOW | RTLD_LOCAL)) {
        auto stateOf =
            m_handle ? reinterpret_cast<PluginStateFn>(dlsym(m_handle, "tstPluginState")) : nullptr;
        m_state = stateOf ? stateOf() : &m_missing;
        *m_state = PluginState();
        EXPECT_NE(m_state, &m_missing) << dlerror();
    }
    ~TestPlugin() {
        if (m_handle) dlclose(m_handle);
    }
    TestPlugin(const TestPlugin&) = delete;
    TestPlugin& operator=(const TestPlugin&) = delete;

    PluginState& state() { return *m_state; }
    PluginState* operator->() { return m_state; }

private:
    void* m_handle;
    PluginState m_missing;
    PluginState* m_state;
};

// A library record released at the end of the scope, as the scene releases it.
struct LibInfoRef {
    LibInfoRef() : lib(new impl::LibInfo) {}
    ~LibInfoRef() { lib->decRef(); }
    LibInfoRef(const LibInfoRef&) = delete;
    LibInfoRef& operator=(const LibInfoRef&) = delete;
    impl::LibInfo* operator->() const { return lib; }
    impl::LibInfo* lib;
};

// What coreutils' sha256sum prints for a file (or for standard input when `path` is "-" and
// `input` is given), upper-cased as the library writes digests.
inline std::string sha256sum(const std::string& path, const std::string& input = std::string()) {
    const std::string command =
        input.empty() ? "sha256sum '" + path + "'" : "printf '" + input + "' | sha256sum";
    std::string digest;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[65] = {};
        if (fread(buffer, 1, 64, pipe) == 64) digest = buffer;
        pclose(pipe);
    }
    for (char& c : digest) c = char(toupper(static_cast<unsigned char>(c)));
    return digest;
}

}  // namespace qm::vessa_sdk::testing
