/*
 * Writes caller-owned pixels to image files through the image library's interface. The three
 * public functions differ in channel count and sample type and end in writePixels, which checks
 * the input, describes the pixels in a view and logs what the library reports. Float pixels with a
 * colour space named are first converted to 8-bit RGBA and then take the 8-bit path.
 */
#include "sdk/colour/image_writers.h"

#include <climits>
#include <string>

#include "core/vector2d.h"
#include "corelib/fp_env_guard.h"
#include "corelib/log.h"
#include "sdk/colour/color_processors.h"
#include "sdk/colour/image_io.h"

namespace qm::vessa {

namespace {

using vessa_sdk::impl::PixelType;

// Pixels the image library can take: some, and sides within its int.
bool writable(const String& path, const void* pixels, math::Vec2u size) {
    // The upper bounds keep the int casts in writePixels from overflowing: a side of 2147483648
    // would not fit.
    if (pixels && size.x != 0 && size.y != 0 && size.x <= INT_MAX && size.y <= INT_MAX) return true;
    logError("Cannot write the image %s: %u x %u pixels.", path.buf(), size.x, size.y);
    return false;
}

bool writePixels(const String& path, const void* pixels, math::Vec2u size, int channels,
                 PixelType type) {
    if (!writable(path, pixels, size)) return false;
    const vessa_sdk::impl::ImageIo* io = vessa_sdk::impl::imageIo();
    if (!io) return false;  // the module's loader has said why
    // The image library's floating-point exceptions never reach the caller's flags.
    const FpEnvGuard guard;
    // The view's pointer is not const, hence the cast; the view refers to the caller's pixels and
    // makes no copy.
    const vessa_sdk::impl::PixelView view{const_cast<void*>(pixels), int(size.x), int(size.y),
                                          channels, type};
    std::string error;
    if (io->writeImage(path.buf(), view, error)) return true;
    logError("Cannot write the image %s: %s", path.buf(), error.c_str());
    return false;
}

}  // namespace

bool saveImageRgb8(const String& path, const math::Rgb8* pixels, math::Vec2u size) {
    return writePixels(path, pixels, size, 3, PixelType::UInt8);
}

bool saveImageRgba8(const String& path, const math::Rgba8* pixels, math::Vec2u size) {
    return writePixels(path, pixels, size, 4, PixelType::UInt8);
}

bool saveImageRgbFloat(const String& path, const math::Rgbf* pixels, math::Vec2u size,
                       const String& colorSpace) {
    if (colorSpace.isEmpty()) return writePixels(path, pixels, size, 3, PixelType::Float);
    // Checked before the conversion, so that a null pointer or an empty size never reaches wrap.
    // The encoded pixels are checked again on their way through writePixels.
    if (!writable(path, pixels, size)) return false;
    // The caller's pixels are only read.
    Vector2d<math::Rgbf> source;
    source.wrap(const_cast<math::Rgbf*>(pixels), size);
    Vector2d<math::Rgba8> encoded;
    if (!vessa_sdk::impl::linearToColorSpaceInto(source, encoded, colorSpace)) {
        // Adds the path and the space's name, which a failed conversion's own message need not
        // tell together.
        logError("Cannot write the image %s: its pixels cannot be converted into '%s'.", path.buf(),
                 colorSpace.buf());
        return false;
    }
    // The encoded buffer is local and lives until this write has returned.
    return saveImageRgba8(path, encoded.data, size);
}

}  // namespace qm::vessa
