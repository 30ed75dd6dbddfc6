// Feeds arbitrary bytes to the binary scene reader, after the magic, in a scene that knows the
// built-in node types: every command, the value forms of every kind, buffers and their compressed
// blocks, the path walk, removal and the resolution of references and connections. Any crash,
// leak or sanitizer report is a bug; so is a scene read from such bytes that, written again, does
// not read back whole.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "corelib/file.h"
#include "fuzz/fuzz_target.h"
#include "fuzz/scene_fuzz_support.h"
#include "sdk/files/vsx_writer.h"

namespace vsx_fuzz {

namespace impl = qm::vessa_sdk::impl;
using vessa_fuzz::check;

namespace {

// The scene the input is read into, and the one its written form is read into again.
impl::Scene& scene() {
    return vessa_fuzz::runScene<0>();
}

impl::Scene& copy() {
    return vessa_fuzz::runScene<1>();
}

// Through the scene's own read, as a host reads a file: names the file cannot keep are repaired
// there.
bool readInto(impl::Scene& target, const std::string& path) {
    return target.read(path.c_str(), false, nullptr) != nullptr;
}

}  // namespace

int initialize(int*, char***) {
    vessa_fuzz::quietLog();
    scene();
    copy();
    return 0;
}

int run(const uint8_t* data, size_t size) {
    const std::string path = vessa_fuzz::workFolder() + "/input.vsx";
    vessa_fuzz::writeInput(path, reinterpret_cast<const unsigned char*>("VSX"), 3);
    {
        std::ofstream out(path, std::ios::binary | std::ios::app);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const qm::int64 nodes = vessa_fuzz::nodesBesideDefinitions({&scene(), &copy()});
    if (readInto(scene(), path)) {
        // Whatever a file made of the scene, the writer writes a file that reads again.
        const std::string again = vessa_fuzz::workFolder() + "/again.vsx";
        qm::File out;
        check(out.openWriteBinary(again.c_str()) && impl::writeVsx(scene(), out, false, nullptr) &&
              out.close());
        check(readInto(copy(), again));
        check(copy().nodeCount() == scene().nodeCount());
    }
    vessa_fuzz::emptyScene(scene());
    vessa_fuzz::emptyScene(copy());
    check(vessa_fuzz::nodesBesideDefinitions({&scene(), &copy()}) == nodes);
    return 0;
}

}  // namespace vsx_fuzz

VESSA_FUZZ_TARGET(vsx_fuzz, vsx_fuzz::initialize, vsx_fuzz::run);
