// Shared body of the targets that write arbitrary bytes as the file a node refers to (a text,
// binary or zipped scene by the first byte) and prepare that node twice. Any crash or sanitizer
// report is a bug; so is a file written outside the referenced file's folder, or a second Prep
// of an unchanged file that grows the scene.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "fuzz/scene_fuzz_support.h"
#include "sdk/api/interfaces/i_node.h"

namespace vessa_fuzz {

// Holds only what this run made: the referenced file and, for a zipped scene, its unpacked
// folder.
inline const std::string& referencedFolder() {
    static const std::string folder = workFolder() + "/referenced";
    return folder;
}

inline int prepareReferencingNode(const char* type, const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    static const char* const extensions[] = {".vsa", ".vsx", ".vsz"};
    const char* ext = extensions[data[0] % 3];
    emptyFolder(referencedFolder());
    writeInput(referencedFolder() + "/input" + ext, data + 1, size - 1);

    qm::vessa_sdk::impl::Scene& scene = boundRunScene();
    qm::vessa_sdk::interfaces::INode* node = scene.createNode(type, "ref", "");
    check(node != nullptr);
    node->setPath(referencedFolder().c_str(), "input", ext);
    node->nodePrep();
    const qm::uint64 nodes = scene.nodeCount();
    node->nodePrep();
    check(scene.nodeCount() == nodes);
    emptyScene(scene);

    for (const auto& entry : std::filesystem::directory_iterator(workFolder()))
        check(entry.path().filename() == "referenced");
    for (const auto& entry : std::filesystem::directory_iterator(referencedFolder())) {
        const std::string name = entry.path().filename();
        check(name == std::string("input") + ext || name == "input");
    }
    return 0;
}

}  // namespace vessa_fuzz
