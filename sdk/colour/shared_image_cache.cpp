#include <mutex>

#include "sdk/colour/image_io.h"

namespace qm::vessa_sdk::impl {

namespace {

// The cache asked for and the module loaded, if any. Created on first use and never destroyed.
struct WantedCache {
    std::mutex mutex;
    bool wanted = false;
    int maxMemoryMB = 0;
    int maxErrorsPerFile = 0;
    ImageIo* loaded = nullptr;
};

WantedCache& wantedCache() {
    static WantedCache& wanted = *new WantedCache;
    return wanted;
}

}  // namespace

void wantSharedImageCache(int maxMemoryMB, int maxErrorsPerFile) {
    WantedCache& cache = wantedCache();
    std::lock_guard lock(cache.mutex);
    cache.wanted = true;
    cache.maxMemoryMB = maxMemoryMB;
    cache.maxErrorsPerFile = maxErrorsPerFile;
    if (cache.loaded) cache.loaded->sharedImageCache(maxMemoryMB, maxErrorsPerFile);
}

void applySharedImageCache(ImageIo& io) {
    WantedCache& cache = wantedCache();
    std::lock_guard lock(cache.mutex);
    cache.loaded = &io;
    if (cache.wanted) io.sharedImageCache(cache.maxMemoryMB, cache.maxErrorsPerFile);
}

}  // namespace qm::vessa_sdk::impl
