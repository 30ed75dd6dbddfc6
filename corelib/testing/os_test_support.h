// Helpers for the tests of paths, files, folders, the environment and processes.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "corelib/log.h"

namespace qm::testing {

// A fresh folder per test, removed with everything in it afterwards. `root` is its canonical
// path (no links in it), so paths built from it compare with canonical forms.
class TempTree : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = std::filesystem::temp_directory_path() / "vessa-test-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = std::filesystem::canonical(pattern).string();
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

    // The path of `relative` inside the tree.
    std::string at(const std::string& relative) const { return root + "/" + relative; }

    // Writes a file (making its folders) and returns its path.
    std::string write(const std::string& relative, const std::string& content = "x") const {
        const std::string path = at(relative);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    std::string makeDir(const std::string& relative) const {
        std::filesystem::create_directories(at(relative));
        return at(relative);
    }

    static std::string read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static bool present(const std::string& path) {
        std::error_code ignored;
        return std::filesystem::exists(std::filesystem::symlink_status(path, ignored));
    }

    std::string root;
};

// Sets (or, with nullopt, removes) an environment variable and restores it on destruction.
class EnvScope {
public:
    EnvScope(std::string name, std::optional<std::string> value) : m_name(std::move(name)) {
        if (const char* old = ::getenv(m_name.c_str())) m_saved = old;
        if (value)
            ::setenv(m_name.c_str(), value->c_str(), 1);
        else
            ::unsetenv(m_name.c_str());
    }
    ~EnvScope() {
        if (m_saved)
            ::setenv(m_name.c_str(), m_saved->c_str(), 1);
        else
            ::unsetenv(m_name.c_str());
    }
    EnvScope(const EnvScope&) = delete;
    EnvScope& operator=(const EnvScope&) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_saved;
};

// Changes the current folder and changes it back on destruction.
class CurrentDirScope {
public:
    explicit CurrentDirScope(const std::string& folder) : m_saved(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
    }
    ~CurrentDirScope() {
        std::error_code ignored;
        std::filesystem::current_path(m_saved, ignored);
    }
    CurrentDirScope(const CurrentDirScope&) = delete;
    CurrentDirScope& operator=(const CurrentDirScope&) = delete;

private:
    std::filesystem::path m_saved;
};

// The line the log prints for a message while no host has flushed it (test programs never
// flush; see corelib/test_support.h for capturing what is printed).
inline std::string printedLine(qm::LogType type, const std::string& text) {
    const char* tag = type == qm::LogType::Warning ? "[WARN]"
                      : type == qm::LogType::Error ? "[ERROR]"
                                                   : "[INFO]";
    return std::string(tag) + " " + text + "\n";
}

}  // namespace qm::testing
