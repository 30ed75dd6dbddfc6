// The per-pass sample image's output files: its float output (linear RGB) through the shared
// rules of output files, at 8 bits as its own dithered bytes.
#include <climits>

#include "core/image/output_file.h"
#include "core/image/vsi_old_image.h"
#include "core/image/vsi_old_tiles.h"
#include "corelib/log.h"
#include "sdk/colour/color_processors.h"

namespace qm::vessa {
namespace {

using vessa_sdk::impl::PixelType;
using vessa_sdk::impl::PixelView;

// Wraps the image's own floats without copying them, so the image must outlive the view. Writing
// through the view changes the image, even though it is taken as const.
Vector2d<math::Rgbf> rgbFloats(const Vector2d<math::Vec3f>& image) {
    static_assert(sizeof(math::Rgbf) == sizeof(math::Vec3f));
    Vector2d<math::Rgbf> view;
    view.wrap(reinterpret_cast<math::Rgbf*>(image.data), image.size());
    return view;
}

}  // namespace

bool VsiOldImage::writeImages(const String& path, uint64 bitDepth, const String& colorSpace,
                              const ImageFloat* image) {
    if (path.isEmpty()) {
        logError("Cannot write image, output path is empty.");
        return false;
    }
    // A single-channel image is no colour image: the pass writes its own float output.
    if (image) {
        logError("Cannot write %s: only the pass's own image can be written.", path.buf());
        return false;
    }
    const Vector2d<math::Vec3f>& source = floatOutput;
    // The sides are cast to int for the writer below, so larger ones are refused here before
    // anything is allocated.
    if (source.isEmpty() || source.width > INT_MAX || source.height > INT_MAX) {
        logError("Cannot write image, Rgb buffer is not valid.");
        return false;
    }
    OutputFilePath file;
    if (!splitOutputPath(path, file)) return false;
    // The depth is settled first because the space depends on it: up to 16 bits sRGB is handed on
    // as the format's space, above that the extension's own.
    const uint64 depth = outputBitDepth(file.ext, bitDepth);
    const String space = outputColorSpace(
        colorSpace, file, depth <= 16 ? String("sRGB") : extensionColorSpace(file.ext));
    const vessa_sdk::impl::ImageIo* io = vessa_sdk::impl::imageIo();
    if (!io) return false;  // the module's loader has said why

    // The conversion goes into a buffer of its own, so floatOutput stays linear and can be written
    // again in another space.
    Vector2d<math::Vec3f> converted;
    if (!converted.resize(source.size())) {
        logError("Cannot write image, no memory for its %u x %u pixels.", source.width,
                 source.height);
        return false;
    }
    // This view shares the memory of converted, which must therefore have its size already;
    // filling the view fills converted.
    Vector2d<math::Rgbf> view = rgbFloats(converted);
    if (!vessa_sdk::impl::linearToColorSpaceCopy(rgbFloats(source), view, space)) {
        logError("Failed to transform buffer for writing.");
        return false;
    }
    if (depth != 8)
        return writeOutputFile(
            *io, file,
            {converted.data, int(converted.width), int(converted.height), 3, PixelType::Float},
            depth, true, space);
    // Dithering comes after the conversion, so that it works on the values the file stores. It
    // fills the member rgba8Output, replacing the bytes held there.
    if (!vsi_old::ditherInBands(rgba8Output, converted, generationBands)) return false;
    return writeOutputFile(
        *io, file,
        {rgba8Output.data, int(rgba8Output.width), int(rgba8Output.height), 4, PixelType::UInt8},
        depth, true, space);
}

}  // namespace qm::vessa
