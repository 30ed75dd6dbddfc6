#include "sdk/colour/loaded_image_cache.h"

#include <algorithm>
#include <thread>

namespace qm::vessa {

namespace {

// A bucket's first block of entry pointers; it doubles from there.
constexpr size_t kFirstBucketCapacity = 16;

// One more use of an image still in use. An image at 0 uses is being released and is never
// handed out again, so the count is raised only from above 0, in one step with the test.
bool takeUseIfLive(ImageTexture& image) {
    int32 uses = image.useCount.load(std::memory_order_relaxed);
    while (uses > 0)
        if (image.useCount.compare_exchange_weak(uses, uses + 1, std::memory_order_relaxed))
            return true;
    return false;
}

}  // namespace

LoadedImageCache::Hold::Hold(std::mutex& mutex) : m_mutex(mutex) {
    while (!m_mutex.try_lock()) std::this_thread::yield();
}

LoadedImageCache::LoadedImageCache(uint32 bucketCount, uint64 maxImageFloats)
    : m_buckets(std::max<uint32>(bucketCount, 1)), m_maxImageFloats(maxImageFloats) {}

LoadedImageCache::~LoadedImageCache() {
    for (Bucket& bucket : m_buckets)
        for (Entry* entry : bucket) delete entry;
}

LoadedImageCache& LoadedImageCache::shared() {
    static LoadedImageCache* const cache = new LoadedImageCache();
    return *cache;
}

int32 LoadedImageCache::bucketOf(const String& path) const {
    return int32(path.hash() % m_buckets.size());
}

bool LoadedImageCache::acquire(const LoadedImageKey& key, int32 bucket, ImageTextureRef& out,
                               vessa_sdk::impl::ImageDescription& description) {
    ImageTexture* found = nullptr;
    {
        const Hold hold(m_mutex);
        for (Entry* entry : m_buckets[size_t(bucket)]) {
            if (entry->key.sameFile(key) && entry->key.sameTime(key) &&
                takeUseIfLive(*entry->image)) {
                found = entry->image;
                description = entry->description;
                break;
            }
        }
    }
    // Outside the lock: the image `out` held may be its last use, whose release takes the lock.
    if (found) out.holdCounted(found);
    return found != nullptr;
}

void LoadedImageCache::insert(const LoadedImageKey& key, int32 bucket, ImageTexture* image,
                              const vessa_sdk::impl::ImageDescription& description) {
    const Hold hold(m_mutex);
    Bucket& entries = m_buckets[size_t(bucket)];
    // Looked up again here rather than remembered from the lookup: the entry seen then may have
    // been removed since by the last release of its image.
    for (Entry* entry : entries) {
        if (entry->key.sameFile(key)) {
            entry->key = key;
            entry->image = image;
            entry->description = description;
            return;
        }
    }
    if (entries.capacity() == 0) entries.reserve(kFirstBucketCapacity);
    entries.push_back(new Entry{key, image, description});
}

void LoadedImageCache::remove(const ImageTexture* image) {
    Entry* removed = nullptr;
    {
        const Hold hold(m_mutex);
        if (image->bucket < 0 || size_t(image->bucket) >= m_buckets.size()) return;
        Bucket& entries = m_buckets[size_t(image->bucket)];
        const auto at = std::find_if(entries.begin(), entries.end(),
                                     [&](const Entry* entry) { return entry->image == image; });
        if (at == entries.end()) return;
        removed = *at;
        *at = entries.back();
        entries.pop_back();
    }
    delete removed;
}

uint64 LoadedImageCache::entryCount() const {
    const Hold hold(m_mutex);
    uint64 count = 0;
    for (const Bucket& bucket : m_buckets) count += bucket.size();
    return count;
}

std::vector<const ImageTexture*> LoadedImageCache::bucketImages(int32 bucket) const {
    std::vector<const ImageTexture*> images;
    const Hold hold(m_mutex);
    if (bucket < 0 || size_t(bucket) >= m_buckets.size()) return images;
    for (const Entry* entry : m_buckets[size_t(bucket)]) images.push_back(entry->image);
    return images;
}

}  // namespace qm::vessa
