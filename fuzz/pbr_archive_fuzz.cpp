// Feeds arbitrary bytes, saved as a zip archive, to a texture set's resolve: the archive unpacks
// into the user's private folder and the set is looked for there. Any crash or sanitizer report
// is a bug; so is a file written outside that folder, or a channel path that points outside it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_target.h"
#include "fuzz/texture_zip_fuzz_support.h"
#include "sdk/api/pbr_texture_set_handle.h"

namespace pbr_archive_fuzz {

int initialize(int*, char***) {
    vessa_fuzz::quietLog();
    vessa_fuzz::useRunTempFolder();
    return 0;
}

int run(const uint8_t* data, size_t size) {
    const std::string archive = vessa_fuzz::workFolder() + "/Set.zip";
    vessa_fuzz::writeInput(archive, data, size);
    qm::vessa_sdk::PbrTextureSet set;
    set.resolve(archive.c_str());
    for (const qm::String& path : set.resolvedPaths())
        vessa_fuzz::check(vessa_fuzz::isBelow(path.buf(), vessa_fuzz::unpackedTextureRoot()));
    vessa_fuzz::checkOnlyUnpackedFiles(archive);
    return 0;
}

}  // namespace pbr_archive_fuzz

VESSA_FUZZ_TARGET(pbr_archive_fuzz, pbr_archive_fuzz::initialize, pbr_archive_fuzz::run);
