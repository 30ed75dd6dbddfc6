// Feeds arbitrary text to the text scene reader, into a scene that knows the built-in node
// types. Any crash or sanitizer report is a bug; so is a node left alive once the scene has let
// go of the nodes the text made (the types it defined stay with the scene).
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_target.h"
#include "fuzz/scene_fuzz_support.h"
#include "sdk/files/vsa_reader.h"

namespace vsa_fuzz {

namespace impl = qm::vessa_sdk::impl;
using vessa_fuzz::check;

namespace {

impl::Scene& scene() {
    return vessa_fuzz::runScene<0>();
}

}  // namespace

int initialize(int*, char***) {
    vessa_fuzz::quietLog();
    scene();
    return 0;
}

int run(const uint8_t* data, size_t size) {
    const qm::int64 nodes = vessa_fuzz::nodesBesideDefinitions({&scene()});
    impl::parseVsa(&scene(), vessa_fuzz::fuzzText(data, size));
    vessa_fuzz::emptyScene(scene());
    check(vessa_fuzz::nodesBesideDefinitions({&scene()}) == nodes);
    return 0;
}

}  // namespace vsa_fuzz

VESSA_FUZZ_TARGET(vsa_fuzz, vsa_fuzz::initialize, vsa_fuzz::run);
