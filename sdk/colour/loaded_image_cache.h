#pragma once

#include <mutex>
#include <vector>

#include "corelib/string.h"
#include "corelib/types.h"
#include "sdk/colour/image_io.h"
#include "sdk/colour/image_texture.h"

// The images loaded from files, one per file and conversion, shared by every texture and dome
// that names the same unchanged file.
namespace qm::vessa {

// What a cached image was loaded from: the file's resolved path, its modification time to the
// nanosecond, and whether its pixels were converted to the render space.
struct LoadedImageKey {
    String path;
    int64 mtimeSeconds = 0;
    int64 mtimeNanoseconds = 0;
    bool toLinear = false;

    bool sameFile(const LoadedImageKey& other) const {
        return toLinear == other.toLinear && path == other.path;
    }
    bool sameTime(const LoadedImageKey& other) const {
        return mtimeSeconds == other.mtimeSeconds && mtimeNanoseconds == other.mtimeNanoseconds;
    }
};

// Buckets of entries chosen by the path's hash, under one lock taken by spinning (its holders
// only scan, insert or remove). The cache holds no use of its images: their last release removes
// them. Not limited in size.
class LoadedImageCache {
public:
    static constexpr uint32 kBuckets = 8191;
    // The most floats an image may hold (8 GiB), beyond which a file is refused unread.
    static constexpr uint64 kMaxImageFloats = uint64(1) << 31;

    // Fewer buckets make paths collide and a lower limit refuses smaller files, as tests and
    // fuzz runs need; the process uses shared().
    explicit LoadedImageCache(uint32 bucketCount = kBuckets,
                              uint64 maxImageFloats = kMaxImageFloats);
    // Frees the entries; every image of the cache must have been released before.
    ~LoadedImageCache();
    LoadedImageCache(const LoadedImageCache&) = delete;
    LoadedImageCache& operator=(const LoadedImageCache&) = delete;

    // The process's cache: made on first use, never destroyed.
    static LoadedImageCache& shared();

    uint64 maxImageFloats() const { return m_maxImageFloats; }
    int32 bucketOf(const String& path) const;

    // A live image of `key` (same file, conversion and time), with one use taken for `out`, which
    // then holds it in place of what it held; its description goes to `description`. False,
    // changing nothing, when there is none.
    bool acquire(const LoadedImageKey& key, int32 bucket, ImageTextureRef& out,
                 vessa_sdk::impl::ImageDescription& description);
    // Makes `image` (adopted by its first holder, with this cache and `bucket` recorded) the
    // entry of `key`: the entry of the same file and conversion, whatever its time, is pointed at
    // it, or a new one is appended. The images the old entry pointed at stay with their holders.
    void insert(const LoadedImageKey& key, int32 bucket, ImageTexture* image,
                const vessa_sdk::impl::ImageDescription& description);
    // Removes the entry that points at `image`, if any, moving its bucket's last entry into its
    // place.
    void remove(const ImageTexture* image);

    // What the cache holds: the number of entries, and the images of one bucket in its order.
    uint64 entryCount() const;
    std::vector<const ImageTexture*> bucketImages(int32 bucket) const;

private:
    struct Entry {
        LoadedImageKey key;
        // Not counted.
        ImageTexture* image = nullptr;
        vessa_sdk::impl::ImageDescription description;
    };
    using Bucket = std::vector<Entry*>;

    // The lock, taken by spinning on try_lock with a yield between tries.
    class Hold {
    public:
        explicit Hold(std::mutex& mutex);
        ~Hold() { m_mutex.unlock(); }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        std::mutex& m_mutex;
    };

    mutable std::mutex m_mutex;
    std::vector<Bucket> m_buckets;
    uint64 m_maxImageFloats;
};

}  // namespace qm::vessa
