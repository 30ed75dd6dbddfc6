// The output files of the sample image: the pixels it writes, with or without alpha, through the
// shared rules of output files.
#include <climits>

#include "core/image/image_sizes.h"
#include "core/image/output_file.h"
#include "core/image/vsi.h"
#include "corelib/log.h"
#include "sdk/api/node_handle.h"
#include "sdk/colour/color_processors.h"

namespace qm::vessa::vsi {

namespace {

using vessa_sdk::impl::PixelType;
using vessa_sdk::impl::PixelView;

// Engine images seen as the colour library's pixels (the same floats).
template <class Pixel, class Image>
Vector2d<Pixel> colourView(const Image& image) {
    static_assert(sizeof(Pixel) == sizeof(*image.data));
    Vector2d<Pixel> view;
    view.wrap(reinterpret_cast<Pixel*>(image.data), image.size());
    return view;
}

template <class Pixel>
PixelView pixelView(const Vector2d<Pixel>& image, int channels, PixelType type) {
    return {image.data, int(image.width), int(image.height), channels, type};
}

bool noMemory(math::Vec2u size) {
    logError("Cannot write image, no memory for its %u x %u pixels.", size.x, size.y);
    return false;
}

bool conversionFailed() {
    logError("Failed to transform buffer for writing.");
    return false;
}

// The pixels of an output file in the file's colour space, and how the writer takes them.
struct OutputPixels {
    Vector2d<float4> rgba;
    Vector2d<float3> rgb;
    Vector2d<math::Rgba8> bytes;
    PixelView view;
    bool straightAlpha = true;
};

// The source with the alpha of the sample image's transparency sums.
bool makeAlphaPixels(Vsi& vsi, const Vector2d<float3>& source, const String& space, uint64 depth,
                     OutputPixels& out) {
    Vector2d<float4>& rgba = out.rgba;
    if (!rgba.resize(source.size())) return noMemory(source.size());
    for (uint64 i = 0; i < source.elementCount(); ++i) {
        const float3 c = source.data[i];
        rgba.data[i] =
            float4(c.x, c.y, c.z, passAlpha(vsi.alphaSums.data[i], vsi.sampleCounts.data[i]));
    }
    // The colour is converted straight and only then multiplied by alpha, so that the association
    // holds in the space the file stores: a writer that stores straight alpha divides it out there
    // exactly, and in a linear space this is premultiplying in linear light.
    Vector2d<math::Rgbaf> view = colourView<math::Rgbaf>(rgba);
    if (!vessa_sdk::impl::linearToColorSpaceInPlace(view, space)) return conversionFailed();
    if (depth == 8) {
        // Dithered straight: dividing 8-bit associated colour by alpha again would make coarse
        // steps of faint edges.
        if (!vsi.fromImageRgbaToRgba8(out.bytes, rgba)) return false;
        out.view = pixelView(out.bytes, 4, PixelType::UInt8);
        return true;
    }
    for (uint64 i = 0; i < rgba.elementCount(); ++i) {
        float4& p = rgba.data[i];
        p = float4(p.x * p.w, p.y * p.w, p.z * p.w, p.w);
    }
    out.view = pixelView(rgba, 4, PixelType::Float);
    out.straightAlpha = false;
    return true;
}

// The source alone; at 8 bits with an opaque alpha. A linear file takes the source as it is.
bool makeOpaquePixels(Vsi& vsi, const Vector2d<float3>& source, const String& space, uint64 depth,
                      OutputPixels& out) {
    const Vector2d<float3>* encoded = &source;
    if (space.compareNoCase("linear") != 0) {
        if (!out.rgb.resize(source.size())) return noMemory(source.size());
        Vector2d<math::Rgbf> converted = colourView<math::Rgbf>(out.rgb);
        if (!vessa_sdk::impl::linearToColorSpaceCopy(colourView<math::Rgbf>(source), converted,
                                                     space))
            return conversionFailed();
        encoded = &out.rgb;
    }
    if (depth != 8) {
        out.view = pixelView(*encoded, 3, PixelType::Float);
        return true;
    }
    if (!vsi.fromImageRgbToRgba8(out.bytes, *encoded)) return false;
    out.view = pixelView(out.bytes, 4, PixelType::UInt8);
    return true;
}

}  // namespace

bool Vsi::writeImages(const vessa_sdk::Node& pass, const String& path, uint64 bitDepth,
                      const String& colorSpace, const Vector2d<float3>* image) {
    if (path.isEmpty()) {
        logError("Cannot write image, output path is empty.");
        return false;
    }
    const Vector2d<float3>& source = image ? *image : pixelColor;
    // The image library takes int sides.
    if (source.isEmpty() || !source.data || source.width > INT_MAX || source.height > INT_MAX) {
        logError("Cannot write image, Rgb buffer is not valid.");
        return false;
    }
    OutputFilePath file;
    if (!splitOutputPath(path, file)) return false;
    const uint64 depth = outputBitDepth(file.ext, bitDepth);
    const String space = outputColorSpace(colorSpace, file, extensionColorSpace(file.ext));
    const vessa_sdk::impl::ImageIo* io = vessa_sdk::impl::imageIo();
    if (!io) return false;  // the module's loader has said why

    bool withAlpha = pass.isTypeOf("beautyPass") && m_alphaMode.compareNoCase("embedded") == 0 &&
                     !alphaSums.isEmpty();
    if (withAlpha && !outputKeepsAlpha(*io, file)) {
        // Such a writer refuses four channels (HDR) or drops the fourth (JPG): straight colour
        // is what it can keep.
        logWarning("The %s format keeps no alpha; %s is written without it.", file.ext.buf(),
                   path.buf());
        withAlpha = false;
    }
    if (withAlpha && (!sameSize(alphaSums, source) || !sameSize(sampleCounts, source))) {
        logError("Cannot write image, its %u x %u pixels have alpha sums of %u x %u.", source.width,
                 source.height, alphaSums.width, alphaSums.height);
        return false;
    }
    OutputPixels pixels;
    const bool made = withAlpha ? makeAlphaPixels(*this, source, space, depth, pixels)
                                : makeOpaquePixels(*this, source, space, depth, pixels);
    return made && writeOutputFile(*io, file, pixels.view, depth, pixels.straightAlpha, space);
}

}  // namespace qm::vessa::vsi
