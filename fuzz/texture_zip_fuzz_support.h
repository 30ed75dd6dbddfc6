// Shared set-up of the targets that feed arbitrary bytes to a texture set as a zip archive: the
// archive unpacks into the user's private folder under the run's own temporary folder, and
// nothing may be written anywhere else.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "fuzz/fuzz_support.h"

namespace vessa_fuzz {

inline const std::string& textureTempFolder() {
    static const std::string folder = workFolder() + "/tmp";
    return folder;
}

// Where a texture set's archive is unpacked.
inline const std::string& unpackedTextureRoot() {
    static const std::string root =
        textureTempFolder() + "/vessa-" + std::to_string(::geteuid()) + "/pbr/";
    return root;
}

inline bool isBelow(const std::string& path, const std::string& folder) {
    return path.rfind(folder, 0) == 0;
}

// Points the temporary folder into the run's folder; call from LLVMFuzzerInitialize.
inline void useRunTempFolder() {
    std::filesystem::create_directories(textureTempFolder());
    ::setenv("TMPDIR", textureTempFolder().c_str(), 1);
}

// Every file of the run's folder is `archive` or lies in the unpacked folder; that folder is then
// removed, so that the next input starts from none.
inline void checkOnlyUnpackedFiles(const std::string& archive) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(workFolder())) {
        const std::string path = entry.path().string();
        check(entry.is_directory() || path == archive || isBelow(path, unpackedTextureRoot()));
    }
    std::error_code ignored;
    std::filesystem::remove_all(unpackedTextureRoot(), ignored);
}

}  // namespace vessa_fuzz
