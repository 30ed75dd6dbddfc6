// The node library's libInit and libFree, which the node-library loader calls for the built-in
// set through the library's own module.
#include <mutex>

#include "corelib/export.h"
#include "corelib/types.h"
#include "sdk/colour/image_io.h"

namespace qm::vessa_sdk::nodes {
namespace {

// The image cache every image-reading node type shares: its memory limit in MiB, and one error
// reported per file.
constexpr int kImageCacheMemoryMB = 4096;
constexpr int kImageCacheErrorsPerFile = 1;

struct LibState {
    std::mutex mutex;
    uint64 initCount = 0;
};

LibState& libState() {
    static LibState& state = *new LibState;
    return state;
}

}  // namespace
}  // namespace qm::vessa_sdk::nodes

// The first call asks for the shared image cache; it is made when the image module loads, so that
// loading the definitions never loads the image library. Later calls only count.
QM_C_API int libInit() {
    using namespace qm::vessa_sdk;
    nodes::LibState& state = nodes::libState();
    std::lock_guard lock(state.mutex);
    if (state.initCount++ == 0)
        impl::wantSharedImageCache(nodes::kImageCacheMemoryMB, nodes::kImageCacheErrorsPerFile);
    return 0;
}

// The cache stays until the library is unloaded.
QM_C_API int libFree() {
    return 0;
}
