// Feeds arbitrary text to the text scene reader and upgrades what it made from the version the
// text names, as reading an old file does. Any crash or sanitizer report is a bug; so is a node
// left alive once the scene has let go of the nodes the text and the upgrade made.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_target.h"
#include "fuzz/scene_fuzz_support.h"
#include "sdk/api/scene_handle.h"
#include "sdk/files/scene_upgrade.h"
#include "sdk/files/vsa_reader.h"

namespace upgrade_fuzz {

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
    const impl::PreexistingNodes none;
    impl::upgradeScene(qm::vessa_sdk::Scene(&scene()), scene().fileVersion(), none);
    vessa_fuzz::emptyScene(scene());
    check(vessa_fuzz::nodesBesideDefinitions({&scene()}) == nodes);
    return 0;
}

}  // namespace upgrade_fuzz

VESSA_FUZZ_TARGET(upgrade_fuzz, upgrade_fuzz::initialize, upgrade_fuzz::run);
