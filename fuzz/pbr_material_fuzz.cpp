// Feeds arbitrary bytes, saved as a zip archive, to a PBR material as its texture set and
// prepares the material twice. Any crash or sanitizer report is a bug; so is a file written
// outside the private folder the archive unpacks into, a channel path output that points outside
// it, or a second Prep that grows the scene.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_target.h"
#include "fuzz/scene_fuzz_support.h"
#include "fuzz/texture_zip_fuzz_support.h"
#include "sdk/api/interfaces/i_node.h"
#include "sdk/api/interfaces/i_output.h"

namespace pbr_material_fuzz {

namespace impl = qm::vessa_sdk::impl;
using vessa_fuzz::check;

namespace {

impl::Scene& scene() {
    return vessa_fuzz::boundRunScene();
}

}  // namespace

int initialize(int*, char***) {
    vessa_fuzz::quietLog();
    vessa_fuzz::useRunTempFolder();
    scene();
    return 0;
}

int run(const uint8_t* data, size_t size) {
    const std::string archive = vessa_fuzz::workFolder() + "/Set_Color.zip";
    vessa_fuzz::writeInput(archive, data, size);
    qm::vessa_sdk::interfaces::INode* pbr = scene().createNode("pbr", "pbr", "");
    check(pbr != nullptr);
    pbr->setPath(archive.c_str());
    pbr->nodePrep();
    const qm::uint64 nodes = scene().nodeCount();
    pbr->nodePrep();
    check(scene().nodeCount() == nodes);
    if (qm::vessa_sdk::interfaces::IOutput* color = pbr->findOutput("outColorPath")) {
        qm::String path;
        color->asString(path, nullptr);
        check(path.isEmpty() || vessa_fuzz::isBelow(path.buf(), vessa_fuzz::unpackedTextureRoot()));
    }
    vessa_fuzz::emptyScene(scene());
    vessa_fuzz::checkOnlyUnpackedFiles(archive);
    return 0;
}

}  // namespace pbr_material_fuzz

VESSA_FUZZ_TARGET(pbr_material_fuzz, pbr_material_fuzz::initialize, pbr_material_fuzz::run);
