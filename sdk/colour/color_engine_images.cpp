#include <OpenImageIO/imagebufalgo.h>

#include <climits>

#include "corelib/log.h"
#include "sdk/colour/color_processors.h"

namespace qm::vessa_sdk::impl {
namespace {

template <class T>
bool hasConvertibleSize(const vessa::Vector2d<T>& image) {
    return image.data && image.width != 0 && image.height != 0 && image.width <= INT_MAX &&
           image.height <= INT_MAX;
}

template <class A, class B>
bool sameSize(const vessa::Vector2d<A>& a, const vessa::Vector2d<B>& b) {
    return a.width == b.width && a.height == b.height;
}

// The caller's pixels as an OpenImageIO image, without copying them.
template <class Pixel>
OIIO::ImageBuf wrapPixels(const vessa::Vector2d<Pixel>& image, int channels, OIIO::TypeDesc type) {
    return OIIO::ImageBuf(OIIO::ImageSpec(int(image.width), int(image.height), channels, type),
                          const_cast<Pixel*>(image.data));
}

OIIO::ImageBuf wrapPixels(const vessa::Vector2d<math::RgbT<float>>& image) {
    return wrapPixels(image, 3, OIIO::TypeDesc::FLOAT);
}
OIIO::ImageBuf wrapPixels(const vessa::Vector2d<math::RgbaT<float>>& image) {
    return wrapPixels(image, 4, OIIO::TypeDesc::FLOAT);
}
OIIO::ImageBuf wrapPixels(const vessa::Vector2d<math::RgbaT<unsigned char>>& image) {
    return wrapPixels(image, 4, OIIO::TypeDesc::UINT8);
}

// Converts `source` from "linear" to `space` into `destination` (which may be the source).
template <class Source, class Destination>
bool convertFromLinear(const vessa::Vector2d<Source>& source,
                       vessa::Vector2d<Destination>& destination, String space) {
    if (space.isEmpty()) space = "sRGB";
    const OIIO::ColorProcessorHandle processor =
        colorProcessorFor(sharedColorConfig(), "linear", space, String(), String());
    if (!processor) {
        logCannotConvert("linear", space);
        return false;
    }
    OIIO::ImageBuf target = wrapPixels(destination);
    bool converted;
    if (static_cast<const void*>(&source) == static_cast<const void*>(&destination)) {
        converted = OIIO::ImageBufAlgo::colorconvert(target, target, processor.get(), false, {}, 0);
    } else {
        const OIIO::ImageBuf from = wrapPixels(source);
        converted = OIIO::ImageBufAlgo::colorconvert(target, from, processor.get(), false, {}, 0);
    }
    const std::string error = target.geterror();
    if (!error.empty())
        logError("Conversion from '%s' to '%s' failed: %s", "linear", space.buf(), error.c_str());
    return converted;
}

}  // namespace

bool linearToColorSpaceInto(const vessa::Vector2d<math::RgbT<float>>& source,
                            vessa::Vector2d<math::RgbaT<unsigned char>>& destination,
                            const String& space) {
    if (!destination.data && !destination.resize(math::Vec2u(source.width, source.height)))
        return false;
    if (!hasConvertibleSize(source) || !hasConvertibleSize(destination) ||
        !sameSize(source, destination))
        return false;
    const bool converted = convertFromLinear(source, destination, space);
    const uint64 count = uint64(destination.width) * destination.height;
    for (uint64 i = 0; i < count; ++i) destination.data[i].a = 255;
    return converted;
}

bool linearToColorSpaceInPlace(vessa::Vector2d<math::RgbaT<float>>& image, const String& space) {
    if (!hasConvertibleSize(image)) return false;
    return convertFromLinear(image, image, space);
}

bool linearToColorSpaceCopy(const vessa::Vector2d<math::RgbT<float>>& source,
                            vessa::Vector2d<math::RgbT<float>>& destination, const String& space) {
    if (!hasConvertibleSize(source) || !hasConvertibleSize(destination) ||
        !sameSize(source, destination))
        return false;
    return convertFromLinear(source, destination, space);
}

}  // namespace qm::vessa_sdk::impl
