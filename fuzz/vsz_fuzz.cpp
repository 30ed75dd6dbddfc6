// Feeds arbitrary bytes, saved as a zipped scene, to the scene's read: the archive is unpacked
// into its own folder and the scene file in it read into a scene that knows the built-in node
// types. Any crash or sanitizer report is a bug; so is a file written outside the unpacked folder.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "fuzz/fuzz_target.h"
#include "fuzz/scene_fuzz_support.h"

namespace vsz_fuzz {

namespace impl = qm::vessa_sdk::impl;
using vessa_fuzz::check;

namespace {

impl::Scene& scene() {
    return vessa_fuzz::runScene<0>();
}

// The archive's folder holds only what this run made: the archive and its unpacked folder.
std::string archiveFolder() {
    static const std::string folder = vessa_fuzz::workFolder() + "/zipped";
    return folder;
}

}  // namespace

int initialize(int*, char***) {
    vessa_fuzz::quietLog();
    scene();
    return 0;
}

int run(const uint8_t* data, size_t size) {
    vessa_fuzz::emptyFolder(archiveFolder());
    const std::string archive = archiveFolder() + "/input.vsz";
    vessa_fuzz::writeInput(archive, data, size);
    scene().read(archive.c_str(), false, nullptr);
    vessa_fuzz::emptyScene(scene());
    for (const auto& entry : std::filesystem::directory_iterator(archiveFolder())) {
        const std::string name = entry.path().filename();
        check(name == "input.vsz" || name == "input");
    }
    return 0;
}

}  // namespace vsz_fuzz

VESSA_FUZZ_TARGET(vsz_fuzz, vsz_fuzz::initialize, vsz_fuzz::run);
