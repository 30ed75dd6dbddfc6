/*
 * Gives the public Image handle a counted record that holds two sides, a region and two borrowed
 * pixel pointers. The constructors that take sizes make a new record, while the one from an
 * IRefCounted* wraps a record that exists already. The getters test isNull() before they go
 * through record(), so a null handle reads as a 0 x 0 image without pixels.
 */
#include "sdk/api/image.h"

namespace qm::vessa_sdk {
namespace impl {

// The counted record behind an Image handle; destroying it frees no pixels.
class Image : public RefCounted {
public:
    Image(uint64 width, uint64 height, const math::RegionT<int>& region,
          math::RgbaT<unsigned char>* rgba8, math::RgbT<float>* rgbf)
        : width(width), height(height), region(region), rgba8(rgba8), rgbf(rgbf) {}

    uint64 width = 0;
    uint64 height = 0;
    math::RegionT<int> region;
    math::RgbaT<unsigned char>* rgba8 = nullptr;
    math::RgbT<float>* rgbf = nullptr;
};

}  // namespace impl

namespace {

// The cast is unchecked: the handle must hold an impl::Image and nothing else.
const impl::Image* record(const RefersTo<IRefCounted>& handle) {
    return static_cast<const impl::Image*>(handle.impl());
}

}  // namespace

// Makes a record too, so a default Image is not null, yet isValid() is false.
Image::Image() : Image(0, 0, math::RegionT<int>(), nullptr, nullptr) {}

Image::Image(uint64 width, uint64 height, math::RgbaT<unsigned char>* rgba8,
             math::RgbT<float>* rgbf)
    : Image(width, height, math::RegionT<int>(), rgba8, rgbf) {}

Image::Image(uint64 width, uint64 height, const math::RegionT<int>& region,
             math::RgbaT<unsigned char>* rgba8, math::RgbT<float>* rgbf)
    : RefersTo(new impl::Image(width, height, region, rgba8, rgbf)) {}

Image::Image(IRefCounted* image) : RefersTo(image) {}

uint64 Image::width() const {
    return isNull() ? 0 : record(*this)->width;
}

uint64 Image::height() const {
    return isNull() ? 0 : record(*this)->height;
}

math::RegionT<int> Image::region() const {
    return isNull() ? math::RegionT<int>() : record(*this)->region;
}

math::RgbaT<unsigned char>* Image::rgba8() const {
    return isNull() ? nullptr : record(*this)->rgba8;
}

math::RgbT<float>* Image::rgbf() const {
    return isNull() ? nullptr : record(*this)->rgbf;
}

// Needs both buffers: 4 x 2 with rgba8 alone is not valid.
bool Image::isValid() const {
    return width() != 0 && height() != 0 && rgba8() && rgbf();
}

}  // namespace qm::vessa_sdk
