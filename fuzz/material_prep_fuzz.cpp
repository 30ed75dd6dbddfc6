// Reads arbitrary text as a scene and prepares each material node of it three times. Any crash
// or sanitizer report is a bug; so is a third Prep that changes the document the second left,
// since a Prep with unchanged inputs must rebuild the same graph.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_target.h"
#include "fuzz/scene_fuzz_support.h"
#include "sdk/files/vsa_reader.h"

namespace material_prep_fuzz {

namespace impl = qm::vessa_sdk::impl;
using vessa_fuzz::check;

namespace {

impl::Scene& scene() {
    return vessa_fuzz::boundRunScene();
}

// The material types whose Prep builds a graph.
const qm::StringVector& materialTypes() {
    static const qm::StringVector& types = *new qm::StringVector{
        "ceramic",       "glass",      "plastic", "metal",    "urethane",     "water",
        "polypropylene", "principled", "uber",    "carPaint", "quickMaterial"};
    return types;
}

// The scene's text without the header's time of writing, which may move on between two texts.
qm::String documentText() {
    const qm::String text = scene().serialize(false, nullptr);
    const qm::int64 time = text.find("# time:");
    if (time < 0) return text;
    return text.substring(0, qm::uint64(time)) +
           text.substring(qm::uint64(text.find('\n', false, qm::uint64(time))));
}

}  // namespace

int initialize(int*, char***) {
    vessa_fuzz::quietLog();
    scene();
    return 0;
}

int run(const uint8_t* data, size_t size) {
    impl::parseVsa(&scene(), vessa_fuzz::fuzzText(data, size));
    // The names first: preparing adds nodes.
    for (const qm::String& name : scene().nodeNames(materialTypes())) {
        qm::vessa_sdk::interfaces::INode* node = scene().findNode(name);
        if (!node) continue;
        node->nodePrep();
        node->nodePrep();
        const qm::String second = documentText();
        node->nodePrep();
        check(documentText() == second);
    }
    vessa_fuzz::emptyScene(scene());
    return 0;
}

}  // namespace material_prep_fuzz

VESSA_FUZZ_TARGET(material_prep_fuzz, material_prep_fuzz::initialize, material_prep_fuzz::run);
