/*
 * Returns a file texture's record to its unloaded state and decides whether two image requests are
 * the same. FileTextureInfo::resetImage first resets the request through TextureImageState::reset,
 * then drops the loaded pixels and picks the processors from the colour space that remains.
 */
#include "nodes/framework/file_texture_records.h"

#include "nodes/framework/colour_space_processors.h"

namespace qm::vessa_sdk::nodes {

void TextureImageState::reset(uint8 borderColorIsConnected, uint8 variationVaries,
                              bool keepColorSpace, String fallback) {
    // Starting from a new object means that a field added later is reset too, unless it is carried
    // over here.
    TextureImageState fresh;
    if (keepColorSpace) {
        fresh.colorSpace = colorSpace;
        fresh.colorSpaceAuto = colorSpaceAuto;
    }
    fresh.fallbackColorSpace = fallback;
    fresh.borderColorConnected = borderColorIsConnected != 0;
    fresh.varies = variationVaries != 0;
    *this = fresh;
}

bool TextureImageState::sameRequest(const TextureImageState& other) const {
    // A field added to the request must be compared here as well, or a change to it would go
    // unnoticed.
    return outputsInUse == other.outputsInUse && colorSpace == other.colorSpace &&
           colorSpaceAuto == other.colorSpaceAuto &&
           fallbackColorSpace == other.fallbackColorSpace && invert == other.invert &&
           interpolation == other.interpolation && interpolationCode == other.interpolationCode &&
           orientation == other.orientation && orientationCode == other.orientationCode &&
           varies == other.varies && strictAlpha == other.strictAlpha &&
           path.canonical() == other.path.canonical() && fileExists == other.fileExists &&
           modifiedSeconds == other.modifiedSeconds &&
           modifiedNanoseconds == other.modifiedNanoseconds;
}

void FileTextureInfo::resetImage(uint8 borderColorIsConnected, uint8 variationVaries,
                                 bool keepColorSpace, String fallback) {
    image.reset(borderColorIsConnected, variationVaries, keepColorSpace, fallback);
    imageBuffer = impl::ImagePixels();
    texture.release();
    imageSpec = TextureImageSpec();
    // Read after the reset, so this is either the kept colour space or "auto", in which case the
    // fallback decides.
    const String& requested = image.colorSpace;
    const bool asked = !requested.isEmpty() && requested.compareNoCase(String("auto")) != 0;
    const String& space = asked ? requested : fallback;
    processorsForSpace(space, toLinear, fromLinear);
}

}  // namespace qm::vessa_sdk::nodes
