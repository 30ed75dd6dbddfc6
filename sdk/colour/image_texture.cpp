/*
 * Sizes image pixel buffers by layout and carries out the use counting that decides when an image
 * dies. Handles gain a use through assign or adopt, or take over one already counted through a
 * move or holdCounted. They all give it up through release, where the use that brings the count to
 * 0 takes the image out of its cache and deletes it.
 */
#include "sdk/colour/image_texture.h"

#include "sdk/colour/loaded_image_cache.h"

namespace qm::vessa {

uint32 bytesPerPixel(ImageTextureFormat format) {
    switch (format) {
        case ImageTextureFormat::Float:
            return 4;
        case ImageTextureFormat::Rgb8:
            return 3;
        case ImageTextureFormat::Rgba8:
            return 4;
        case ImageTextureFormat::Rgbf:
            return 12;
        case ImageTextureFormat::Rgbaf:
            return 16;
    }
    // Reached by a value cast from an integer that matches no enumerator; allocate takes the 0 as
    // a refusal.
    return 0;
}

uint32 ImageTexture::channels() const {
    switch (format) {
        case ImageTextureFormat::Float:
            return 1;
        case ImageTextureFormat::Rgb8:
        case ImageTextureFormat::Rgbf:
            return 3;
        case ImageTextureFormat::Rgba8:
        case ImageTextureFormat::Rgbaf:
            return 4;
    }
    return 0;
}

// For example, 5 x 3 pixels of Rgbf take 15 * 12 = 180 bytes. A failure leaves format as it was.
bool ImageTexture::allocate(math::Vec2u newSize, ImageTextureFormat newFormat) {
    const uint32 pixelBytes = bytesPerPixel(newFormat);
    // Two 32-bit sides and at most 16 bytes a pixel: the product fits 64 bits.
    if (pixelBytes == 0 || !bytes.create(uint64(newSize.x) * newSize.y * pixelBytes)) {
        bytes.release();
        size = {0, 0};
        return false;
    }
    size = newSize;
    format = newFormat;
    return true;
}

void ImageTexture::free() {
    cache = nullptr;
    bytes.release();
}

ImageTextureRef& ImageTextureRef::operator=(ImageTextureRef&& other) noexcept {
    // Without this test a self-move would release the image and leave the handle empty.
    if (this != &other) {
        release();
        m_image = std::exchange(other.m_image, nullptr);
    }
    return *this;
}

void ImageTextureRef::assign(ImageTexture* image) {
    if (image == m_image) return;
    // Counted before the old use is dropped, so the deletion that release may run cannot take this
    // image along.
    if (image) image->useCount.fetch_add(1, std::memory_order_relaxed);
    release();
    m_image = image;
}

void ImageTextureRef::adopt(LoadedImageCache* cache, ImageTexture* image, int32 bucket) {
    image->cache = cache;
    image->bucket = bucket;
    // Starts from 0 because assign adds the one use this handle stands for.
    image->useCount.store(0, std::memory_order_relaxed);
    assign(image);
}

void ImageTextureRef::release() {
    // Clearing the handle first makes a second release do nothing.
    ImageTexture* image = std::exchange(m_image, nullptr);
    // The last use's decrement must see every write the other holders made before theirs.
    if (!image || image->useCount.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    // Removal comes before the delete, so the cache is not left pointing at freed memory.
    if (image->cache) image->cache->remove(image);
    delete image;
}

void ImageTextureRef::holdCounted(ImageTexture* image) {
    if (image == m_image) {
        // The use taken for this handle is one too many: it held the image already.
        image->useCount.fetch_sub(1, std::memory_order_relaxed);
        return;
    }
    // No increment here: the caller's use becomes this handle's, and assign would count it twice.
    release();
    m_image = image;
}

}  // namespace qm::vessa
