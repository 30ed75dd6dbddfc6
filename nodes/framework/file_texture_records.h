#pragma once

#include <tuple>

#include "corelib/path.h"
#include "nodes/framework/input_info.h"
#include "nodes/framework/texture_records.h"
#include "sdk/api/input_handle.h"
#include "sdk/colour/image_io.h"
#include "sdk/colour/image_texture.h"

// The records of the image-file textures (fileTexture and the bump, normal and displacement maps
// built on it) and of bitmapTexture, which reads pixels handed over in buffers.
namespace qm::vessa_sdk::nodes {

// What a file texture's image was loaded for: its Prep builds the request anew and loads again
// only when it differs from the stored one.
struct TextureImageState {
    TextureImageState() = default;
    TextureImageState(const TextureImageState&) = default;
    TextureImageState& operator=(const TextureImageState&) = default;

    // Every field to its value after construction, except the two flags and the fallback colour
    // space, which the caller gives; the requested colour space ("auto" otherwise) stays as it is
    // when `keepColorSpace` asks for that.
    void reset(uint8 borderColorIsConnected, uint8 variationVaries, bool keepColorSpace,
               String fallback);

    bool loaded = false;
    qm::Path path;
    String colorSpace{"auto"};
    bool colorSpaceAuto = true;
    String imageColorSpace{"auto"};
    String fallbackColorSpace;
    String interpolation{"none"};
    // 0 none, 1 bilinear, 2 bicubic.
    int32 interpolationCode = 0;
    int32 invert = 0;
    double gamma = 2.2;
    bool outputsInUse = false;
    bool borderColorConnected = false;
    bool hasAlpha = false;
    int32 alphaChannel = -1;
    String orientation{"useExif"};
    // EXIF numbering, 1 to 8.
    int32 orientationCode = 1;
    bool varies = false;
    bool strictAlpha = false;
    // The file `path` named when the request was made: whether it was a regular file, and its
    // modification time to the nanosecond, so that a rewritten file asks for a new load.
    bool fileExists = false;
    int64 modifiedSeconds = 0;
    int64 modifiedNanoseconds = 0;

    // Whether `other` asks for the same image, read the same way. What a load found (loaded, the
    // alpha channel, the image's colour space) and the border colour's connection are not part of
    // the request.
    bool sameRequest(const TextureImageState& other) const;
};

// What the loaded image is: the image library's description of it, reduced to the fields the
// texture reads, so that the library never links the image library (it lives in the image
// module). No pixel format until an image is loaded.
struct TextureImageSpec {
    int32 width = 0;
    int32 height = 0;
    int32 channels = 0;
    int32 alphaChannel = -1;
    bool hasFormat = false;
    impl::PixelType format = impl::PixelType::UInt8;
};

struct FileTextureInfo : Texture3dInfo {
    using Base = Texture3dInfo;

    FileTextureInfo() = default;
    FileTextureInfo(const FileTextureInfo&) = delete;
    FileTextureInfo& operator=(const FileTextureInfo&) = delete;

    auto bindings() {
        return std::tie(invert, colorSpace, interpolation, orientation, variation, strictAlpha,
                        borderColor, dir, file, ext, outVector, outVectorInv, outRes, outAspect,
                        outDir, outFile, outExt, outPath, outColorSpace);
    }

    // Resets `image` and releases the loaded image; the two processors then convert between
    // "linear" and the requested colour space, or else the fallback one, or are empty when both
    // are "auto" or empty.
    void resetImage(uint8 borderColorIsConnected, uint8 variationVaries, bool keepColorSpace,
                    String fallback);

    VESSA_NODE_INPUT(bool, invert);
    VESSA_NODE_INPUT(String, colorSpace);
    VESSA_NODE_INPUT(String, interpolation);
    VESSA_NODE_INPUT(String, orientation);
    VESSA_NODE_INPUT(double, variation);
    VESSA_NODE_INPUT(bool, strictAlpha);
    VESSA_NODE_INPUT(math::Rgba, borderColor);
    VESSA_NODE_INPUT(String, dir);
    VESSA_NODE_INPUT(String, file);
    VESSA_NODE_INPUT(String, ext);
    VESSA_NODE_OUTPUT(outVector);
    VESSA_NODE_OUTPUT(outVectorInv);
    VESSA_NODE_OUTPUT(outRes);
    VESSA_NODE_OUTPUT(outAspect);
    VESSA_NODE_OUTPUT(outDir);
    VESSA_NODE_OUTPUT(outFile);
    VESSA_NODE_OUTPUT(outExt);
    VESSA_NODE_OUTPUT(outPath);
    VESSA_NODE_OUTPUT(outColorSpace);
    // Set by each Init: the record existed before it.
    bool reinitialised = false;
    TextureImageState image;
    // The file's pixels as floats, read by the image module only when the shared loader cannot
    // read the file (a channel count it does not take, for one). Members are released in reverse
    // order, so the processors go first and the image state last.
    impl::ImagePixels imageBuffer;
    TextureImageSpec imageSpec;
    // The image as the shared loader read it, without conversion, shared with every texture of
    // the same file; empty when the file was read into `imageBuffer` or not at all.
    vessa::ImageTextureRef texture;
    impl::ColorProcessorHandle toLinear;
    impl::ColorProcessorHandle fromLinear;
};

struct BitmapTextureInfo {
    auto bindings() {
        return std::tie(uvCoord, colorSpace, interpolation, borderColor, xRes, yRes, ldrRgb,
                        ldrRgba, hdrRgb, hdrRgba, outColor, outColorInv, outVector, outVectorInv,
                        outAlpha, outAlphaInv, outRes, outMin, outMax, outAverage, outAverageInv);
    }

    VESSA_NODE_INPUT(math::Vec2, uvCoord);
    VESSA_NODE_INPUT(String, colorSpace);
    VESSA_NODE_INPUT(String, interpolation);
    VESSA_NODE_INPUT(math::Rgba, borderColor);
    VESSA_NODE_INPUT(uint64, xRes);
    VESSA_NODE_INPUT(uint64, yRes);
    VESSA_NODE_INPUT(BufRef, ldrRgb);
    VESSA_NODE_INPUT(BufRef, ldrRgba);
    VESSA_NODE_INPUT(BufRef, hdrRgb);
    VESSA_NODE_INPUT(BufRef, hdrRgba);
    VESSA_NODE_OUTPUT(outColor);
    VESSA_NODE_OUTPUT(outColorInv);
    VESSA_NODE_OUTPUT(outVector);
    VESSA_NODE_OUTPUT(outVectorInv);
    VESSA_NODE_OUTPUT(outAlpha);
    VESSA_NODE_OUTPUT(outAlphaInv);
    VESSA_NODE_OUTPUT(outRes);
    VESSA_NODE_OUTPUT(outMin);
    VESSA_NODE_OUTPUT(outMax);
    VESSA_NODE_OUTPUT(outAverage);
    VESSA_NODE_OUTPUT(outAverageInv);
    bool hasPixels = false;
    bool eightBit = false;
    bool floatPixels = false;
    int32 channels = 0;
    // The first of hdrRgba, hdrRgb, ldrRgba, ldrRgb with elements.
    BufRef pixels;
    String colorSpaceName;
    String interpolationName;
    bool borderColorConnected = false;
    impl::ColorProcessorHandle borderColorProcessor;
};

struct BumpMapInfo : FileTextureInfo {
    using Base = FileTextureInfo;

    auto bindings() { return std::tie(map, normal, tangentFrame, strength, outNormal); }

    VESSA_NODE_INPUT(double, map);
    VESSA_NODE_INPUT(math::Vec3, normal);
    VESSA_NODE_INPUT(math::Mat3, tangentFrame);
    VESSA_NODE_INPUT(double, strength);
    VESSA_NODE_OUTPUT(outNormal);
    // The height source's resolution in texels ((0, 0) until found), the scale of the texture
    // coordinates met on the way to it, the UV offset of the slope samples (one texel) and the
    // scene's mean scale.
    math::Vec2 texelCount{0.0, 0.0};
    math::Vec2 uvScale{1.0, 1.0};
    math::Vec2 texelSize{0.0, 0.0};
    double sceneScale = 1.0;
    bool normalConnected = false;
    bool mapConnected = false;
};

struct NormalMapInfo : FileTextureInfo {
    using Base = FileTextureInfo;

    auto bindings() {
        return std::tie(map, normal, tangentFrame, strength, flipRed, flipGreen, fullRangeBlue,
                        outNormal);
    }

    VESSA_NODE_INPUT(math::Vec3, map);
    VESSA_NODE_INPUT(math::Vec3, normal);
    VESSA_NODE_INPUT(math::Mat3, tangentFrame);
    VESSA_NODE_INPUT(double, strength);
    VESSA_NODE_INPUT(bool, flipRed);
    VESSA_NODE_INPUT(bool, flipGreen);
    VESSA_NODE_INPUT(bool, fullRangeBlue);
    VESSA_NODE_OUTPUT(outNormal);
    // The rotation of the texture coordinates upstream of `map`, in radians.
    double uvRotation = 0.0;
    bool normalConnected = false;
    bool mapConnected = false;
    // The uvCoord input of the node connected to `map`; last, so released first.
    Input mapUvInput{nullptr};
};

struct DisplacementMapInfo : FileTextureInfo {
    using Base = FileTextureInfo;

    auto bindings() {
        return std::tie(map, tangentFrame, height, offset, mode, outNormal, outDisplacement);
    }

    VESSA_NODE_INPUT(math::Vec3, map);
    VESSA_NODE_INPUT(math::Mat3, tangentFrame);
    VESSA_NODE_INPUT(double, height);
    VESSA_NODE_INPUT(double, offset);
    VESSA_NODE_INPUT(String, mode);
    VESSA_NODE_OUTPUT(outNormal);
    VESSA_NODE_OUTPUT(outDisplacement);
    bool mapConnected = false;
    bool absoluteMode = true;
};

}  // namespace qm::vessa_sdk::nodes
