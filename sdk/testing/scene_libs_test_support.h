// What the tests of a scene's definitions, node libraries and help page share: a scene with its
// own nodes and user folders, files written into them, and the record of the definitions test
// library.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "corelib/testing/file_test_support.h"
#include "corelib/testing/os_test_support.h"
#include "corelib/path.h"
#include "corelib/test_support.h"
#include "sdk/testing/scene_test_support.h"
#include "sdk/testdata/plugins/plugin_state.h"

namespace qm::vessa_sdk::testing {

// A scene whose nodes folder and user folder are empty scratch folders, so nothing outside the
// test is loaded or written.
struct SceneLibsFixture : SceneFixture {
    qm::testing::TempFolder folder;
    std::string nodesDir = folder / "nodes";
    std::string userDir = folder / "user";
    qm::testing::EnvScope nodesEnv{"VESSA_NODES_DIR", nodesDir};
    qm::testing::EnvScope userEnv{"VESSA_USER_DIR", userDir};
    qm::testing::EnvScope verboseEnv{"VESSA_DEBUG_NODE_LOADING", std::nullopt};

    SceneLibsFixture() {
        std::filesystem::create_directories(nodesDir);
        std::filesystem::create_directories(userDir);
    }

    // Writes `text` into the nodes folder; the canonical path of the file.
    std::string addFile(const std::string& name, const std::string& text) const {
        qm::testing::writeBytes(nodesDir + "/" + name, text);
        return canonical(nodesDir + "/" + name);
    }
    // Copies a built module into the nodes folder under `name`; its canonical path.
    std::string addModule(const std::string& name, const char* built) const {
        std::filesystem::copy_file(built, nodesDir + "/" + name);
        return canonical(nodesDir + "/" + name);
    }
    static std::string canonical(const std::string& path) {
        return qm::Path::canonical(String(path.c_str())).buf();
    }
    // What loadDefs gave and logged.
    std::string loadLogged(const std::string& what, bool& loaded) {
        return qm::testing::consoleOutputOf([&] { loaded = scene.loadDefs(what.c_str()); });
    }
};

// A definition text of one library with that prefix, defining its types without inputs.
inline std::string libraryText(const std::string& prefix, const std::vector<std::string>& types) {
    std::string text =
        R"({"libInfo": {"prefix": ")" + prefix + R"(", "version": "1.0", "sdkVersion": "1.0"})";
    for (const std::string& type : types) text += ", \"" + type + "\": {}";
    return text + "}";
}

// The record of a copy of the definitions test library, kept resident while the object lives so
// the record outlives the scenes that load the copy.
class DefsPluginRecord {
public:
    explicit DefsPluginRecord(const std::string& path)
        : m_handle(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
        auto stateOf =
            m_handle ? reinterpret_cast<PluginStateFn>(dlsym(m_handle, "tstPluginState")) : nullptr;
        m_state = stateOf ? stateOf() : &m_missing;
        EXPECT_NE(m_state, &m_missing) << dlerror();
    }
    ~DefsPluginRecord() {
        if (m_handle) dlclose(m_handle);
    }
    DefsPluginRecord(const DefsPluginRecord&) = delete;
    DefsPluginRecord& operator=(const DefsPluginRecord&) = delete;

    const PluginState* operator->() const { return m_state; }

private:
    void* m_handle;
    PluginState m_missing;
    PluginState* m_state;
};

}  // namespace qm::vessa_sdk::testing
