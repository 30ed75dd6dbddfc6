// Helpers for the tests of files and archives: a private temporary folder, whole-file bytes, and
// running a Python check script from a file in that folder.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>

#include "corelib/string.h"

namespace qm {

// Failure messages show a String's text.
inline void PrintTo(const String& text, std::ostream* out) {
    *out << '"' << text.buf() << '"';
}

}  // namespace qm

namespace qm::testing {

// A new folder under /tmp, removed with everything in it when the object goes. mkdtemp names
// hold letters and digits only, so paths made from it are safe on a command line.
class TempFolder {
public:
    TempFolder() {
        char name[] = "/tmp/vessa-test-XXXXXX";
        if (mkdtemp(name)) m_path = name;
    }
    ~TempFolder() {
        std::error_code ignored;
        if (!m_path.empty()) std::filesystem::remove_all(m_path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// A layout in which folding "link/.." by the text names another entry than the system finds:
// `link` points at real/inner, so to the system "link/../x" is real/x, while the folded text
// is x beside the link. Tests put a decoy at the folded place.
class LinkLayout {
public:
    explicit LinkLayout(const std::string& root) : m_root(root) {
        std::filesystem::create_directories(m_root + "/real/inner");
        std::filesystem::create_directory_symlink(m_root + "/real/inner", m_root + "/link");
    }
    // The text handed to the function under test.
    std::string through(const std::string& name) const { return m_root + "/link/../" + name; }
    // Where the system finds it, and where the folded text points.
    std::string real(const std::string& name) const { return m_root + "/real/" + name; }
    std::string folded(const std::string& name) const { return m_root + "/" + name; }

private:
    std::string m_root;
};

inline std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

// Writes `script` to a file in `folder` and runs it with python3 and the given arguments (paths
// inside the temporary folder, which need no quoting). Returns the exit status.
inline int runPython(const TempFolder& folder, const std::string& script,
                     const std::string& arguments) {
    const std::string file = folder / "check.py";
    writeBytes(file, script);
    // The system's interpreter starts fastest; any python3 on the search path will do.
    const std::string python =
        access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
    const std::string command = python + " " + file + " " + arguments;
    return std::system(command.c_str());
}

}  // namespace qm::testing
