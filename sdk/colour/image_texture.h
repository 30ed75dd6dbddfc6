#pragma once

#include <atomic>
#include <utility>

#include "corelib/math_vectors.h"
#include "corelib/types.h"
#include "corelib/vessa_vector.h"

// A loaded image as textures and image domes read it, and the counted handle its users hold.
namespace qm::vessa {

class LoadedImageCache;

// Pixel layouts, by their stored codes. The loader makes Float, Rgbf and Rgbaf only.
enum class ImageTextureFormat : int32 {
    Float = 0,  // one float
    Rgb8 = 1,   // three 8-bit channels
    Rgba8 = 2,  // four 8-bit channels
    Rgbf = 3,   // three floats
    Rgbaf = 4,  // four floats
};

// Bytes per pixel of a layout; 0 for a code that is none of them.
uint32 bytesPerPixel(ImageTextureFormat format);

// Pixels row-major, channels packed. An image is made with new and lives while any
// ImageTextureRef holds it: the release that takes its count to 0 removes it from its cache and
// deletes it.
struct ImageTexture {
    ImageTexture() = default;
    ImageTexture(const ImageTexture&) = delete;
    ImageTexture& operator=(const ImageTexture&) = delete;
    ~ImageTexture() { free(); }

    // Stores size and format and makes the pixel bytes exactly width * height * bytes per pixel
    // long (contents undefined). False, with no bytes, for a code that is no layout or memory
    // that can't be had. The count is taken in 64 bits: callers bound the size first.
    bool allocate(math::Vec2u size, ImageTextureFormat format);
    // Leaves the cache and gives the bytes back (borrowed ones are only dropped).
    void free();

    uint32 width() const { return size.x; }
    uint32 height() const { return size.y; }
    uint32 channels() const;
    float* floats() { return reinterpret_cast<float*>(bytes.data()); }
    const float* floats() const { return reinterpret_cast<const float*>(bytes.data()); }

    // data, byte count in use, bytes allocated and the borrowed flag.
    Vector<uint8> bytes;
    math::Vec2u size{0, 0};
    ImageTextureFormat format = ImageTextureFormat::Float;
    // The cache that holds it and its bucket there; null and -1 when it is in none.
    LoadedImageCache* cache = nullptr;
    int32 bucket = -1;
    std::atomic<int32> useCount{0};
};

// One counted use of an image. Copies count a use each; a moved-from handle holds nothing. One
// handle is used by one thread at a time; separate handles of one image may be on any threads.
class ImageTextureRef {
public:
    ImageTextureRef() = default;
    ImageTextureRef(const ImageTextureRef& other) { assign(other.m_image); }
    ImageTextureRef(ImageTextureRef&& other) noexcept
        : m_image(std::exchange(other.m_image, nullptr)) {}
    ImageTextureRef& operator=(const ImageTextureRef& other) {
        assign(other.m_image);
        return *this;
    }
    ImageTextureRef& operator=(ImageTextureRef&& other) noexcept;
    ~ImageTextureRef() { release(); }

    // Holds `image` (null: nothing): nothing happens when it holds it already; otherwise it
    // takes one use of the new image and then releases the one it held.
    void assign(ImageTexture* image);
    // Holds a new image: records its cache and bucket and starts its count at this one use.
    void adopt(LoadedImageCache* cache, ImageTexture* image, int32 bucket);
    // Drops the use; the last one removes the image from its cache and deletes it. Never called
    // with the cache's lock held, which the removal takes.
    void release();

    ImageTexture* get() const { return m_image; }
    ImageTexture* operator->() const { return m_image; }
    ImageTexture& operator*() const { return *m_image; }
    explicit operator bool() const { return m_image != nullptr; }

private:
    friend class LoadedImageCache;
    // Holds `image`, whose use the caller has already taken for this handle.
    void holdCounted(ImageTexture* image);

    ImageTexture* m_image = nullptr;
};

}  // namespace qm::vessa
