// Oracles in Python: scripts of sdk/testdata run by Debian's own interpreter, which sees
// Debian's numpy and scipy.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "corelib/testing/file_test_support.h"

namespace qm::vessa_sdk::testing {

// The standard output of a shell command line.
inline std::string commandOutput(const std::string& command) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return output;
    char chunk[4096];
    while (size_t n = std::fread(chunk, 1, sizeof chunk, pipe)) output.append(chunk, n);
    pclose(pipe);
    return output;
}

// The standard output of sdk/testdata/<script> run with `arguments`, which must be safe on a
// command line (such as the paths of a TempFolder).
inline std::string pythonOracle(const std::string& script, const std::string& arguments) {
    const char* root = std::getenv("VESSA_TEST_SOURCE_DIR");
    return commandOutput("/usr/bin/python3 '" + std::string(root ? root : ".") + "/sdk/testdata/" +
                         script + "' " + arguments);
}

// The exit status, as text ("0\n"), of the table generator tools/tables/<script> run from its
// own folder, as its usage says, with `arguments` (safe on a command line); its output is dropped.
inline std::string tableGeneratorStatus(const std::string& script, const std::string& arguments) {
    const char* root = std::getenv("VESSA_TEST_SOURCE_DIR");
    return commandOutput("cd '" + std::string(root ? root : ".") +
                         "/tools/tables' && /usr/bin/python3 " + script + " " + arguments +
                         " >/dev/null 2>&1; echo $?");
}

// A committed table's generator writes the same bytes on every run, and they are the committed
// file's (`committed`, from the source folder).
inline void expectGeneratorRepeatsItsTable(const std::string& script,
                                           const std::string& committed) {
    const qm::testing::TempFolder folder;
    ASSERT_EQ(tableGeneratorStatus(script, folder / "first.cpp"), "0\n");
    ASSERT_EQ(tableGeneratorStatus(script, folder / "second.cpp"), "0\n");
    const std::string first = qm::testing::readBytes(folder / "first.cpp");
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(first, qm::testing::readBytes(folder / "second.cpp"));
    const char* root = std::getenv("VESSA_TEST_SOURCE_DIR");
    EXPECT_EQ(first, qm::testing::readBytes(std::string(root ? root : ".") + "/" + committed));
}

// The generator's check passes its own table and refuses it once `written` (a value as the
// generator writes it) reads `moved`.
inline void expectGeneratorCheckRefuses(const std::string& script, const std::string& written,
                                        const std::string& moved) {
    const qm::testing::TempFolder folder;
    ASSERT_EQ(tableGeneratorStatus(script, folder / "table.cpp"), "0\n");
    EXPECT_EQ(tableGeneratorStatus(script, "--check " + folder / "table.cpp"), "0\n");
    std::string text = qm::testing::readBytes(folder / "table.cpp");
    const size_t at = text.find(written);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, written.size(), moved);
    std::ofstream(folder / "moved.cpp", std::ios::binary) << text;
    EXPECT_NE(tableGeneratorStatus(script, "--check " + folder / "moved.cpp"), "0\n");
}

template <class T>
void writeElements(const std::string& path, const std::vector<T>& elements) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(elements.data()),
               static_cast<std::streamsize>(elements.size() * sizeof(T)));
}

}  // namespace qm::vessa_sdk::testing
