// Feeds arbitrary archives to the zip reader. Besides crashes and sanitizer reports, the target
// checks the reader's promise about outside input: everything it creates lies inside the output
// folder, and every path it returns is below that folder.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "corelib/zip.h"
#include "corelib/zip_internal.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/fuzz_target.h"

namespace zip_fuzz {

namespace {

namespace stdfs = std::filesystem;
using vessa_fuzz::check;

}  // namespace

int initialize(int*, char***) {
    vessa_fuzz::quietLog();
    return 0;
}

int run(const uint8_t* data, size_t size) {
    const std::string work = vessa_fuzz::workFolder();
    const std::string archive = work + "/archive.vsz";
    const std::string out = work + "/out";
    vessa_fuzz::writeInput(archive, data, size);

    const qm::StringVector extracted =
        qm::fs::impl::readZip(qm::String(archive.c_str()), qm::String(out.c_str()), {}, 1 << 20);
    for (const qm::String& path : extracted)
        check(std::string(path.buf()).rfind(out + "/", 0) == 0);
    for (const auto& entry : stdfs::directory_iterator(work)) {
        const std::string name = entry.path().filename().string();
        check(name == "archive.vsz" || name == "out");
    }
    std::error_code ignored;
    stdfs::remove_all(out, ignored);
    return 0;
}

}  // namespace zip_fuzz

VESSA_FUZZ_TARGET(zip_fuzz, zip_fuzz::initialize, zip_fuzz::run);
