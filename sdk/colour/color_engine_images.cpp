/*
 * Converts engine images from "linear" to a colour space by way of the image module. The
 * linearToColorSpace functions check the sizes, wrap the caller's pixels in views and pass them to
 * convertPixels, which finds a processor for the pair and has the module run it. Results are
 * written straight into the destination's own pixels.
 */
#include <climits>
#include <type_traits>

#include "corelib/log.h"
#include "sdk/colour/color_processors.h"

namespace qm::vessa_sdk::impl {
namespace {

// viewOf casts both sides to int, so a side above INT_MAX, such as 2147483648, must be refused
// before a view is made.
template <class T>
bool hasConvertibleSize(const vessa::Vector2d<T>& image) {
    return image.data && image.width != 0 && image.height != 0 && image.width <= INT_MAX &&
           image.height <= INT_MAX;
}

template <class A, class B>
bool sameSize(const vessa::Vector2d<A>& a, const vessa::Vector2d<B>& b) {
    return a.width == b.width && a.height == b.height;
}

// The caller's pixels as the image module sees them, without copying them: 8-bit or float
// channels, three or four of them.
template <class Pixel>
PixelView viewOf(const vessa::Vector2d<Pixel>& image) {
    constexpr bool bytes = std::is_same_v<Pixel, math::RgbaT<unsigned char>>;
    // The channel count follows from the pixel's size: 16 bytes of float RGBA give 16 / 4 = 4, 12
    // bytes of float RGB give 3, and 4 bytes of 8-bit RGBA give 4 / 1 = 4.
    constexpr int channels = int(sizeof(Pixel) / (bytes ? 1 : sizeof(float)));
    return {const_cast<Pixel*>(image.data), int(image.width), int(image.height), channels,
            bytes ? PixelType::UInt8 : PixelType::Float};
}

// Converts `source` from "linear" to `space` into `destination` (which may be the source).
template <class Source, class Destination>
bool convertFromLinear(const vessa::Vector2d<Source>& source,
                       vessa::Vector2d<Destination>& destination, const String& space) {
    return convertPixels(viewOf(source), viewOf(destination), "linear",
                         space.isEmpty() ? String("sRGB") : space);
}

}  // namespace

bool convertPixels(const PixelView& source, const PixelView& destination, const String& from,
                   const String& to) {
    // Even a built-in pair, which needs no configuration, needs the module here, because its
    // convert runs the processor over the pixels.
    const ImageIo* io = imageIo();
    if (!io) return false;
    const ColorProcessorHandle processor = colorProcessorFor(from, to, String(), String());
    if (!processor) {
        logCannotConvert(from, to);
        return false;
    }
    std::string error;
    const bool converted = io->convert(*processor, source, destination, error);
    if (!error.empty())
        logError("Conversion from '%s' to '%s' failed: %s", from.buf(), to.buf(), error.c_str());
    return converted;
}

bool linearToColorSpaceInto(const vessa::Vector2d<math::RgbT<float>>& source,
                            vessa::Vector2d<math::RgbaT<unsigned char>>& destination,
                            const String& space) {
    // A destination without pixels is allocated at the source's size; one that has pixels is kept
    // and must already match.
    if (!destination.data && !destination.resize(math::Vec2u(source.width, source.height)))
        return false;
    if (!hasConvertibleSize(source) || !hasConvertibleSize(destination) ||
        !sameSize(source, destination))
        return false;
    const bool converted = convertFromLinear(source, destination, space);
    // Multiplied in 64 bits, since 65536 x 65536 pixels would wrap to 0 in 32.
    const uint64 count = uint64(destination.width) * destination.height;
    // The three-channel source has no alpha to give, so every pixel is made opaque, even after a
    // failed conversion.
    for (uint64 i = 0; i < count; ++i) destination.data[i].a = 255;
    return converted;
}

bool linearToColorSpaceInPlace(vessa::Vector2d<math::RgbaT<float>>& image, const String& space) {
    if (!hasConvertibleSize(image)) return false;
    return convertFromLinear(image, image, space);
}

bool linearToColorSpaceCopy(const vessa::Vector2d<math::RgbT<float>>& source,
                            vessa::Vector2d<math::RgbT<float>>& destination, const String& space) {
    // Unlike linearToColorSpaceInto, this never allocates: a destination without pixels is
    // refused.
    if (!hasConvertibleSize(source) || !hasConvertibleSize(destination) ||
        !sameSize(source, destination))
        return false;
    return convertFromLinear(source, destination, space);
}

}  // namespace qm::vessa_sdk::impl
