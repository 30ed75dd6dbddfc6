/*
 * Writes a float image as 8-bit grey for inspection during development. Each texel is scaled and
 * clamped by debugLevel, repeated over three channels in a temporary image and handed to the image
 * module. The caller gets no result: outside developer mode, or when a step fails, it simply
 * returns.
 */
#include <climits>
#include <string>

#include "core/image/image_float.h"
#include "corelib/dev_switches.h"
#include "corelib/file_system.h"
#include "corelib/log_dev.h"
#include "corelib/math_colors.h"
#include "corelib/path.h"
#include "corelib/user_dirs.h"
#include "sdk/colour/image_io.h"

namespace qm::vessa {

namespace {

// k * texel clamped to 0 ... 255 and truncated; NaN gives 0.
unsigned char debugLevel(float value, float k) {
    const float scaled = k * value;
    // A NaN fails this comparison and becomes 0. Both bounds must hold before the cast, as
    // converting an out-of-range float to unsigned char is undefined.
    const float low = scaled > 0 ? scaled : 0;
    return static_cast<unsigned char>(low < 255 ? low : 255);
}

}  // namespace

void ImageFloat::writeDebugImage(const String& name, float k, bool inDebugDir) const {
    // The image module takes int sides.
    if (!isDevMode() || isEmpty() || width > INT_MAX || height > INT_MAX) return;
    String path = name;
    if (inDebugDir) {
        const String folder = Path::join(fs::vessaUserDir(true), "debug_images");
        if (!fs::mkDir(folder)) return;
        path = Path::join(folder, name);
    }
    Vector2d<math::Rgb8> pixels;
    if (!pixels.resize(size())) return;
    for (uint64 i = 0, n = elementCount(); i < n; ++i) {
        const unsigned char level = debugLevel(data[i], k);
        pixels.data[i] = {level, level, level};
    }
    vessa_sdk::impl::ImageIo* io = vessa_sdk::impl::imageIo();
    if (!io) return;  // the loader has said why
    // The view only points into `pixels`, which therefore has to outlive the write.
    const vessa_sdk::impl::PixelView view{pixels.data, int(width), int(height), 3,
                                          vessa_sdk::impl::PixelType::UInt8};
    std::string error;
    if (!io->writeImage(path.buf(), view, error))
        logDevWarning("Cannot write the debug image %s: %s", path.buf(), error.c_str());
}

}  // namespace qm::vessa
