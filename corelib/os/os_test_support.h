// Helpers for the tests of paths, files, folders, the environment and processes.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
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

// Collects the log messages of its lifetime. The log hands messages to subscribers only after
// the start-up flush, which this does once for the test program.
class LogRecorder {
public:
    LogRecorder() {
        static std::once_flag flushed;
        qm::subscribeLog(this, &LogRecorder::receive);
        std::call_once(flushed, [] { qm::flushStartupMessages(); });
        // Let a message equal to the last one of an earlier test through.
        qm::logNewLine();
    }
    ~LogRecorder() { qm::unsubscribeLog(this); }
    LogRecorder(const LogRecorder&) = delete;
    LogRecorder& operator=(const LogRecorder&) = delete;

    const std::vector<std::pair<qm::LogType, std::string>>& messages() const { return m_messages; }
    bool contains(qm::LogType type, const std::string& text) const {
        for (const auto& [t, m] : m_messages)
            if (t == type && m == text) return true;
        return false;
    }

private:
    static void receive(void* ctx, qm::LogType type, const char* text) {
        auto* self = static_cast<LogRecorder*>(ctx);
        std::lock_guard lock(self->m_mutex);
        self->m_messages.emplace_back(type, text);
    }

    std::mutex m_mutex;
    std::vector<std::pair<qm::LogType, std::string>> m_messages;
};

}  // namespace qm::testing
