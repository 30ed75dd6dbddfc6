#pragma once

#include "corelib/export.h"
#include "corelib/math_boxes.h"
#include "corelib/math_colors.h"
#include "corelib/ref_counted.h"
#include "corelib/types.h"

namespace qm::vessa_sdk {

// An image handed to a host: its size, the rendered region (all zero unless the creator gives
// one) and two pixel buffers, 8-bit RGBA and float RGB, row after row. The image does not own
// its pixels: the creator keeps both buffers alive while the image is used.
class QM_API Image : public RefersTo<IRefCounted> {
public:
    Image();
    Image(uint64 width, uint64 height, math::RgbaT<unsigned char>* rgba8, math::RgbT<float>* rgbf);
    Image(uint64 width, uint64 height, const math::RegionT<int>& region,
          math::RgbaT<unsigned char>* rgba8, math::RgbT<float>* rgbf);
    Image(IRefCounted* image);
    Image(const Image& other) = default;
    Image& operator=(const Image& other) = default;
    ~Image() override = default;

    uint64 width() const;
    uint64 height() const;
    math::RegionT<int> region() const;
    math::RgbaT<unsigned char>* rgba8() const;
    math::RgbT<float>* rgbf() const;
    // Both sizes non-zero and both buffers set.
    bool isValid() const;
};

}  // namespace qm::vessa_sdk
