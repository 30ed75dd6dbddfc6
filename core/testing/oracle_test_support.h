// Helpers for tests that check the engine's numbers against a Python oracle: the C++ side writes
// its inputs and results to a binary file, a script in the folder's testdata/ recomputes them
// with numpy or scipy and exits non-zero on the first mismatch.
#pragma once

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <type_traits>

#include "corelib/testing/file_test_support.h"

namespace qm::testing {

// Little-endian binary records, as Python's struct and numpy.frombuffer read them.
class BinaryWriter {
public:
    explicit BinaryWriter(const std::string& path) : m_out(path, std::ios::binary) {}

    template <class T>
    BinaryWriter& put(const T& value) {
        static_assert(std::is_trivially_copyable_v<T>);
        m_out.write(reinterpret_cast<const char*>(&value), sizeof(T));
        return *this;
    }
    template <class T>
    BinaryWriter& put(const T* values, size_t count) {
        m_out.write(reinterpret_cast<const char*>(values), std::streamsize(count * sizeof(T)));
        return *this;
    }
    bool close() {
        m_out.close();
        return bool(m_out);
    }

private:
    std::ofstream m_out;
};

// Runs `script` (a file of `testdata`) with Debian's interpreter, which sees numpy and scipy, and
// the given arguments (paths from a TempFolder, which need no quoting). Returns the exit status.
inline int runOracle(const char* testdata, const std::string& script,
                     const std::string& arguments) {
    const std::string command =
        "/usr/bin/python3 " + std::string(testdata) + "/" + script + " " + arguments;
    return std::system(command.c_str());
}

}  // namespace qm::testing
