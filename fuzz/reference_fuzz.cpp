// Writes arbitrary bytes as the file a reference node names (a text, binary or zipped scene by
// the first byte) and prepares the node twice. Any crash or sanitizer report is a bug; so is a
// file written outside the referenced file's folder.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "fuzz/scene_fuzz_support.h"
#include "sdk/api/interfaces/i_node.h"

namespace impl = qm::vessa_sdk::impl;
using vessa_fuzz::check;

namespace {

impl::Scene& scene() {
    return vessa_fuzz::runScene<0>();
}

// Holds only what this run made: the referenced file and, for a zipped scene, its unpacked
// folder.
std::string referencedFolder() {
    static const std::string folder = vessa_fuzz::workFolder() + "/referenced";
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vessa_fuzz::quietLog();
    scene();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    static const char* const extensions[] = {".vsa", ".vsx", ".vsz"};
    const char* ext = extensions[data[0] % 3];
    vessa_fuzz::emptyFolder(referencedFolder());
    vessa_fuzz::writeInput(referencedFolder() + "/input" + ext, data + 1, size - 1);

    qm::vessa_sdk::interfaces::INode* node = scene().createNode("reference", "ref", "");
    check(node != nullptr);
    node->setPath(referencedFolder().c_str(), "input", ext);
    node->nodePrep();
    node->nodePrep();
    vessa_fuzz::emptyScene(scene());

    for (const auto& entry : std::filesystem::directory_iterator(vessa_fuzz::workFolder()))
        check(entry.path().filename() == "referenced");
    for (const auto& entry : std::filesystem::directory_iterator(referencedFolder())) {
        const std::string name = entry.path().filename();
        check(name == std::string("input") + ext || name == "input");
    }
    return 0;
}
