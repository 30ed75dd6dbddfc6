// Where a file the build made (a plug-in fixture, the shared library) lies, found at run time from
// its place relative to the running test program. That place is the same in every build tree, so
// a program's objects carry no tree's path and one tree may link the objects another compiled.
#pragma once

#include <filesystem>
#include <map>
#include <mutex>
#include <string>

namespace qm::testing {

// The path of the file at `fromProgram`, relative to the running program's folder. The text lives
// as long as the process, so callers may keep it in tables as a plain C string.
inline const char* builtFile(const char* fromProgram) {
    static std::mutex lock;
    static std::map<std::string, std::string> paths;
    const std::lock_guard<std::mutex> held(lock);
    auto [found, added] = paths.try_emplace(fromProgram);
    if (added) {
        const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe");
        found->second = (program.parent_path() / fromProgram).lexically_normal().string();
    }
    return found->second.c_str();
}

}  // namespace qm::testing
