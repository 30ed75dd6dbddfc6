// Feeds arbitrary text to the node-library loader as the built-in set's definition text: the
// comment stripping, the JSON parser and the reading and checking of the "libInfo" record; then
// to the definition parser, which builds node types from it in a scene double. Any
// crash, exception or sanitizer report is a bug; so is a load that succeeds without the required
// members, or a failed one without a status.
#include <cstddef>
#include <cstdint>

#include "corelib/string.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/fuzz_target.h"
#include "sdk/defs/lib_info.h"
#include "sdk/defs/vnf_parser.h"
#include "sdk/testing/scene_double_test_support.h"

namespace lib_info_fuzz {

namespace impl = qm::vessa_sdk::impl;
using vessa_fuzz::check;

int initialize(int*, char***) {
    vessa_fuzz::quietLog();
    return 0;
}

int run(const uint8_t* data, size_t size) {
    const qm::String text = vessa_fuzz::fuzzText(data, size);
    auto* lib = new impl::LibInfo;
    const bool loaded = lib->load(impl::kBuiltInLibPath, text);
    check(loaded == lib->status().isEmpty());
    check(!loaded || (!lib->version().isEmpty() && !lib->sdkVersion().isEmpty()));
    // The same text parsed into node definitions, alone and as the loaded library's.
    {
        qm::vessa_sdk::testing::RecordingScene scene;
        impl::parseVnf(&scene, text, nullptr);
        if (loaded) impl::parseVnf(&scene, qm::String(), lib);
    }
    lib->decRef();
    return 0;
}

}  // namespace lib_info_fuzz

VESSA_FUZZ_TARGET(lib_info_fuzz, lib_info_fuzz::initialize, lib_info_fuzz::run);
