// Feeds arbitrary bytes, saved as a zip archive, to a texture set's resolve: the archive unpacks
// into the user's private folder and the set is looked for there. Any crash or sanitizer report
// is a bug; so is a file written outside that folder, or a channel path that points outside it.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "fuzz/fuzz_support.h"
#include "sdk/api/pbr_texture_set_handle.h"

namespace {

namespace stdfs = std::filesystem;
using vessa_fuzz::check;

const std::string& tempFolder() {
    static const std::string folder = vessa_fuzz::workFolder() + "/tmp";
    return folder;
}

const std::string& unpackedRoot() {
    static const std::string root =
        tempFolder() + "/vessa-" + std::to_string(::geteuid()) + "/pbr/";
    return root;
}

bool below(const std::string& path, const std::string& folder) {
    return path.rfind(folder, 0) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vessa_fuzz::quietLog();
    stdfs::create_directories(tempFolder());
    ::setenv("TMPDIR", tempFolder().c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string archive = vessa_fuzz::workFolder() + "/Set.zip";
    vessa_fuzz::writeInput(archive, data, size);
    qm::vessa_sdk::PbrTextureSet set;
    set.resolve(archive.c_str());
    for (const qm::String& path : set.resolvedPaths()) check(below(path.buf(), unpackedRoot()));
    for (const auto& entry : stdfs::recursive_directory_iterator(vessa_fuzz::workFolder())) {
        const std::string path = entry.path().string();
        check(entry.is_directory() || path == archive || below(path, unpackedRoot()));
    }
    // Each input has a folder of its own; the next one starts from none.
    std::error_code ignored;
    stdfs::remove_all(unpackedRoot(), ignored);
    return 0;
}
