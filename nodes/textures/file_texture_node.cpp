// "fileTexture": an image file on a surface. Prep finds the file, loads it once through the shared
// loader (or, when that cannot read it, through the image module into the record), decides the
// colour space of its texels and keeps the processor to "linear"; it loads again only when the
// request differs from the one the image was loaded for. Eval orients the coordinate, samples the
// image (closest texel, bilinear or B-spline), varies, inverts, converts and lays transparent
// texels over the border colour. Outside the image, and when nothing could be loaded, the border
// colour answers: image problems never fail Prep.
#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <string>

#include "corelib/fp_env_guard.h"
#include "corelib/log.h"
#include "corelib/os/posix_files.h"
#include "corelib/path.h"
#include "nodes/framework/colour_space_processors.h"
#include "nodes/framework/file_texture_records.h"
#include "nodes/framework/record_entry_points.h"
#include "nodes/framework/texture_outputs.h"
#include "nodes/textures/colour_variation.h"
#include "nodes/textures/file_texture_node.h"
#include "nodes/textures/image_sampling.h"
#include "sdk/api/color_config.h"
#include "sdk/api/interfaces/i_input.h"
#include "sdk/api/interfaces/i_scene.h"
#include "sdk/colour/color_processors.h"
#include "sdk/colour/image_loader.h"

namespace qm::vessa_sdk::nodes {

namespace {

constexpr double kAverageWeight = 0.3333333333333333;

bool sameTextNoCase(const String& text, const char* word) {
    return text.compareNoCase(String(word)) == 0;
}

// The EXIF orientation codes 2 to 8 by the names the orientation input offers; 0 for a name
// outside them ("normal", "useExif").
int32 orientationCodeOf(const String& name) {
    static const char* const kNames[] = {"flipHorizontal", "rotate180",   "flipVertical",
                                         "transpose",      "rotateRight", "transverse",
                                         "rotateLeft"};
    const String trimmed = name.trim();
    for (int32 i = 0; i < 7; ++i)
        if (sameTextNoCase(trimmed, kNames[i])) return i + 2;
    return 0;
}

// The coordinate read from an image stored in EXIF orientation `code`.
void orientCoordinate(int32 code, float& u, float& v) {
    const float x = u, y = v;
    switch (code) {
        case 2:
            u = 1 - x;
            break;
        case 3:
            u = 1 - x, v = 1 - y;
            break;
        case 4:
            v = 1 - y;
            break;
        case 5:
            u = y, v = x;
            break;
        case 6:
            u = y, v = 1 - x;
            break;
        case 7:
            u = 1 - y, v = 1 - x;
            break;
        case 8:
            u = 1 - y, v = x;
            break;
        default:
            break;
    }
}

// The scene's colour space ("colorSpace" of its settings node), as stored.
String sceneColorSpaceOf(const interfaces::INode& node) {
    interfaces::IScene* scene = node.scene(false);
    interfaces::INode* settings = scene ? scene->settings(false) : nullptr;
    interfaces::IInput* input = settings ? settings->findInput(String("colorSpace")) : nullptr;
    String space;
    if (input) input->asString(space, false, nullptr);
    return space;
}

// The file the node's path names, else the one the scene finds for it; the path as given when
// neither names a file. Empty for ".tx" files, which are never read.
String requestedPath(const interfaces::INode& node) {
    const String path = node.asPath();
    if (sameTextNoCase(qm::Path::ext(path, true), ".tx")) {
        logError("OpenImageIO is crashing with .tx files, so I have disabled their use for now.");
        return String();
    }
    if (path.isEmpty() || qm::Path::isFile(path, true)) return path;
    interfaces::IScene* scene = node.scene(false);
    const String found =
        scene ? scene->resolveInputPath(const_cast<interfaces::INode*>(&node), false) : String();
    return found.isEmpty() ? path : found;
}

bool anyConnected(std::initializer_list<const OutputInfo*> outputs) {
    for (const OutputInfo* each : outputs)
        if (each->output && each->output->connected()) return true;
    return false;
}

// The request of this Prep: the previous state with what the inputs ask for now.
TextureImageState requestOf(const FileTextureInfo& record, const interfaces::INode& node) {
    TextureImageState next = record.image;
    const String space = record.colorSpace.current(nullptr);
    next.colorSpace = space;
    next.colorSpaceAuto = sameTextNoCase(space, "auto");
    next.outputsInUse =
        record.reinitialised ||
        anyConnected({&record.outVector, &record.outVectorInv, &record.outColor,
                      &record.outColorInv, &record.outAlpha, &record.outAlphaInv, &record.outRes,
                      &record.outMin, &record.outMax, &record.outAverage, &record.outAverageInv});
    next.path = qm::Path(requestedPath(node), true);
    os::posix::FileStatus status;
    const String canonical = next.path.canonical();
    next.fileExists =
        !canonical.isEmpty() && os::posix::queryStatus(canonical, status) && status.isRegularFile;
    next.modifiedSeconds = next.fileExists ? status.mtimeSeconds : 0;
    next.modifiedNanoseconds = next.fileExists ? status.mtimeNanoseconds : 0;
    next.interpolation = record.interpolation.current(nullptr);
    next.orientation = record.orientation.current(nullptr);
    next.invert = record.invert.current(nullptr) ? 1 : 0;
    next.varies = std::fabs(record.variation.current(nullptr)) >= 1e-12;
    next.strictAlpha = record.strictAlpha.current(nullptr);
    next.borderColorConnected = record.borderColor.input && record.borderColor.input->connected();
    next.fallbackColorSpace = sceneColorSpaceOf(node);
    return next;
}

// Memory for `bytes` bytes of pixels; false, with no exception leaving, when there is none.
bool reserveBytes(impl::ImagePixels& pixels, uint64 bytes) {
    try {
        pixels.bytes.resize(bytes);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// Reads the file into the record: through the shared loader, else into the record's own buffer.
// False, after the image module's reason is logged, when neither can read it.
bool loadFile(FileTextureInfo& record, const String& path, impl::ImageDescription& description) {
    vessa::ImageLoadStatus status;
    if (vessa::loadImageLinear(vessa::LoadedImageCache::shared(), record.texture, description,
                               status, path, false))
        return true;
    std::string error;
    impl::ImageIo* io = impl::imageIo();
    std::unique_ptr<impl::ImageFile> file = io ? io->openImage(path.buf(), error) : nullptr;
    if (file) {
        description = file->description();
        impl::ImagePixels& pixels = record.imageBuffer;
        const uint64 floats =
            uint64(description.width) * uint64(description.height) * uint64(description.channels);
        if (description.width > 0 && description.height > 0 && description.channels > 0 &&
            floats <= vessa::LoadedImageCache::shared().maxImageFloats()) {
            if (!reserveBytes(pixels, floats * sizeof(float)))
                error = "not enough memory for the image";
            else if (file->readFloat(reinterpret_cast<float*>(pixels.bytes.data()), floats,
                                     error)) {
                pixels.width = description.width;
                pixels.height = description.height;
                pixels.channels = description.channels;
                pixels.type = impl::PixelType::Float;
                return true;
            }
        }
        pixels = impl::ImagePixels();
    }
    description = impl::ImageDescription();
    if (!error.empty()) logError("OIIO file read failed for %s: %s", path.buf(), error.c_str());
    return false;
}

// The colour space the loaded texels are in, by the Part's order of hints.
String imageColorSpaceOf(const FileTextureInfo& record, const interfaces::INode& node,
                         const String& path, const impl::ImageDescription& description) {
    String space = record.image.colorSpaceAuto ? String() : record.image.colorSpace;
    if (record.image.colorSpaceAuto)
        space = ColorConfig::parseColorSpace(qm::Path::file(path, false, true), false);
    if (space.isEmpty() && !description.colorSpace.empty())
        space = ColorConfig::findColorSpace(String(description.colorSpace.c_str()));
    if (!space.isEmpty() && ColorConfig::findColorSpace(space).isEmpty()) {
        logWarning("%s uses non-existent color space '%s'.", node.id().buf(), space.buf());
        space = String();
    }
    if (space.isEmpty()) {
        const String ext = qm::Path::ext(path, false).toLower();
        static const char* const kEightBit[] = {"png", "jpg", "jpeg", "tga", "targa", "bmp"};
        const bool eightBit = std::any_of(std::begin(kEightBit), std::end(kEightBit),
                                          [&](const char* each) { return ext == each; });
        space = eightBit ? String("sRGB") : String("linear");
    }
    return space;
}

// What the loaded image decides: alpha, orientation, filter, colour space and processors.
void setUpImage(FileTextureInfo& record, const interfaces::INode& node, const String& path,
                const impl::ImageDescription& description) {
    TextureImageState& state = record.image;
    state.loaded = true;
    record.imageSpec.width = description.width;
    record.imageSpec.height = description.height;
    record.imageSpec.channels = description.channels;
    record.imageSpec.alphaChannel = description.alphaChannel;
    record.imageSpec.hasFormat = true;
    record.imageSpec.format = impl::PixelType::Float;

    state.alphaChannel = description.alphaChannel;
    state.hasAlpha = state.alphaChannel >= 0 && state.alphaChannel < description.channels;
    if (!state.hasAlpha && description.channels > 3) {
        state.alphaChannel = 3;
        state.hasAlpha = true;
    }

    int32 code = orientationCodeOf(state.orientation);
    if (code == 0)
        code = sameTextNoCase(state.orientation.trim(), "useExif")
                   ? std::max(description.orientation, 1)
                   : 1;
    if (code > 8) {
        logWarning("Invalid EXIF Orientation: %d", code);
        code = 1;
    }
    state.orientationCode = code;

    state.interpolationCode = sameTextNoCase(state.interpolation, "bilinear")  ? 1
                              : sameTextNoCase(state.interpolation, "bicubic") ? 2
                                                                               : 0;

    state.imageColorSpace = imageColorSpaceOf(record, node, path, description);
    processorsForSpace(state.imageColorSpace, record.toLinear, record.fromLinear);
}

}  // namespace

void initFileTextureState(FileTextureInfo& record, bool reinitialised) {
    record.reinitialised = reinitialised;
    record.resetImage(0, 0, false, String());
}

bool prepareState(FileTextureInfo& record, const interfaces::INode& node) {
    record.parseModes();
    TextureImageState next = requestOf(record, node);
    if (next.sameRequest(record.image)) {
        record.image.borderColorConnected = next.borderColorConnected;
        return true;
    }
    const String given = next.path.normalized();
    const String canonical = next.path.canonical();
    const bool exists = next.fileExists;
    const bool used = next.outputsInUse;
    record.image = next;
    record.image.loaded = false;
    const uint8 border = next.borderColorConnected ? 1 : 0;
    const uint8 varies = next.varies ? 1 : 0;
    bool loaded = false;
    if (exists) {
        // The loader puts the new image in place of the held one (a file unchanged since comes
        // from its cache) and releases it when it fails.
        record.imageBuffer = impl::ImagePixels();
        impl::ImageDescription description;
        FpEnvGuard held;
        loaded = loadFile(record, canonical, description);
        if (loaded) setUpImage(record, node, canonical, description);
    }
    if (loaded) return true;
    record.resetImage(border, varies, true, next.fallbackColorSpace);
    if (used) {
        if (exists)
            logError("Texture for %s failed to load: %s", node.id().buf(), canonical.buf());
        else if (!given.isEmpty())
            logError("Path for %s not found: %s", node.id().buf(), given.buf());
    }
    return true;
}

namespace {

// Brings (r, g, b) to "linear" through `processor`; alpha stays.
void toLinear(const impl::ColorProcessor& processor, math::Rgba& colour) {
    float pixel[3] = {float(colour.r), float(colour.g), float(colour.b)};
    processor.apply(pixel, 1, 1, 3, sizeof(float), sizeof(pixel), sizeof(pixel));
    colour.r = pixel[0], colour.g = pixel[1], colour.b = pixel[2];
}

math::Rgba invertedTexel(const math::Rgba& c, bool alphaToo) {
    return math::Rgba(1 - c.r, 1 - c.g, 1 - c.b, alphaToo ? 1 - c.a : c.a);
}

double clampUnit(double x) {
    return std::clamp(x, 0.0, 1.0);
}

double channelOf(const math::Rgba& c, int64 index) {
    switch (index) {
        case 0:
            return c.r;
        case 1:
            return c.g;
        case 2:
            return c.b;
        default:
            return c.a;
    }
}

// The texel at (u, v), inside the image.
Texel sampledTexel(const FileTextureInfo& record, float u, float v) {
    const TextureImageState& state = record.image;
    if (record.texture) {
        const TexelGrid grid = gridOf(record.texture.get());
        if (grid.empty()) return Texel(0.0f, 0.0f, 0.0f, 1.0f);
        const float x = float(grid.width) * u;
        const float y = float(grid.height) * v;
        switch (state.interpolationCode) {
            case 1:
                return bilinearClampedRows(grid, x, y);
            case 2:
                return bSplineWrapped(grid, x, y);
            default:
                return closestTexel(grid, x, y);
        }
    }
    const TexelGrid grid = gridOf(record.imageBuffer);
    if (grid.empty()) return Texel(0.0f, 0.0f, 0.0f, 1.0f);
    const float x = u * float(grid.width);
    const float y = v * float(grid.height);
    Texel texel = state.interpolationCode == 1   ? bilinearWrapped(grid, x, y)
                  : state.interpolationCode == 2 ? bSplineWrapped(grid, x, y)
                                                 : closestTexelOrBlack(grid, x, y);
    // TexelGrid already spreads one and two channels; three or fewer take alpha from the alpha
    // channel when the file names one among them.
    if (grid.channels <= 3) {
        const float c[3] = {texel.r, texel.g, texel.b};
        texel.a = state.hasAlpha && state.alphaChannel < grid.channels
                      ? c[std::clamp<int64>(state.alphaChannel, 0, 2)]
                      : 1.0f;
    }
    return texel;
}

bool insideImage(const FileTextureInfo& record, float u, float v) {
    if (!record.image.loaded) return false;
    if (record.texture) return u >= 0.0f && u < 1.0f && v >= 0.0f && v < 1.0f;
    return u >= 0.0f && u <= 1.0f && v >= 0.0f && v <= 1.0f;
}

bool answerTexelVector(void* out, const math::Rgba& c, bool inverse) {
    return answer(out, inverse ? math::Vec3(1 - c.r, 1 - c.g, 1 - c.b) : math::Vec3(c.r, c.g, c.b));
}

// The outputs that need no sampling; false when `output` is none of them.
bool answerDescription(const FileTextureInfo& record, EvalCtx& ctx, const OutputInfo* output,
                       void* out, bool& result) {
    result = true;
    if (output == &record.outColorSpace) {
        *static_cast<String*>(out) = record.image.imageColorSpace;
    } else if (output == &record.outRes) {
        answer(out, math::Vec2(double(record.imageSpec.width), double(record.imageSpec.height)));
    } else if (output == &record.outAspect) {
        const float w = float(record.imageSpec.width), h = float(record.imageSpec.height);
        answer(out, double(w == 0.0f || h == 0.0f ? 1.0f : w / h));
    } else if (output == &record.outDir || output == &record.outFile || output == &record.outExt) {
        const InputInfo<String>& part = output == &record.outDir    ? record.dir
                                        : output == &record.outFile ? record.file
                                                                    : record.ext;
        *static_cast<String*>(out) = part.current(&ctx);
    } else if (output == &record.outPath) {
        *static_cast<String*>(out) =
            qm::Path::join(record.dir.current(&ctx), record.file.current(&ctx)) +
            record.ext.current(&ctx);
    } else {
        result = false;
        return false;
    }
    return true;
}

}  // namespace

// Per shading sample: no allocation (but for the text outputs), lock or log.
bool evaluate(const FileTextureInfo& record, EvalCtx& ctx, const OutputInfo* output, void* out) {
    if (!output) return false;
    bool result = false;
    if (answerDescription(record, ctx, output, out, result)) return result;
    const TextureImageState& state = record.image;
    const int standard = textureOutputIndex(record, output);
    const bool vector = output == &record.outVector || output == &record.outVectorInv;
    if (standard < 0 && !vector) return false;

    math::Rgba border = record.borderColor.current(&ctx);
    const double variation = record.variation.current(&ctx);
    const math::Vec2 uv = record.uvCoord.current(&ctx);
    if (state.varies) border = variedColour(border, variation, ctx.hash());
    float u = float(uv.x), v = float(uv.y);
    orientCoordinate(state.orientationCode, u, v);
    const bool convert =
        record.toLinear && !ctx.isForNormal() && !(ctx.isForScalar() && state.colorSpaceAuto);
    const bool convertBorder = convert && !state.borderColorConnected;

    if (!insideImage(record, u, v)) {
        if (state.invert) border = invertedTexel(border, true);
        if (vector) return answerTexelVector(out, border, output == &record.outVectorInv);
        if (output == &record.outAlpha) return answer(out, border.a);
        if (output == &record.outAlphaInv) return answer(out, 1 - border.a);
        if (convertBorder) toLinear(*record.toLinear, border);
        writeTextureOutput(standard, border, out);
        return true;
    }

    const Texel texel = sampledTexel(record, u, v);
    math::Rgba colour(texel.r, texel.g, texel.b, texel.a);
    if (state.varies && output != &record.outAlpha && output != &record.outAlphaInv)
        colour = variedColour(colour, variation, ctx.hash());
    if ((state.invert != 0) != (output == &record.outColorInv))
        colour = invertedTexel(colour, state.hasAlpha || !state.strictAlpha);
    if (vector) return answerTexelVector(out, colour, output == &record.outVectorInv);
    if (convert) toLinear(*record.toLinear, colour);

    if (output == &record.outColor || output == &record.outColorInv) {
        if (state.hasAlpha) {
            const double alpha = channelOf(colour, state.alphaChannel);
            if (std::fabs(1 - alpha) >= 1e-12) {
                if (convertBorder) toLinear(*record.toLinear, border);
                colour.r = (1 - alpha) * border.r + alpha * colour.r;
                colour.g = (1 - alpha) * border.g + alpha * colour.g;
                colour.b = (1 - alpha) * border.b + alpha * colour.b;
            }
        }
        return answer(out, math::Rgba(clampUnit(colour.r), clampUnit(colour.g), clampUnit(colour.b),
                                      clampUnit(colour.a)));
    }
    if (output == &record.outAlpha || output == &record.outAlphaInv) {
        const double average = (colour.r + colour.g + colour.b) * kAverageWeight;
        double alpha = state.hasAlpha ? channelOf(colour, state.alphaChannel) : colour.a;
        if (!state.strictAlpha) alpha = state.hasAlpha ? std::min(average, alpha) : average;
        alpha = clampUnit(alpha);
        return answer(out, output == &record.outAlpha ? alpha : 1 - alpha);
    }
    writeTextureOutput(standard, colour, out);
    return true;
}

math::Vec3 ownTexelVector(const FileTextureInfo& record, EvalCtx& ctx) {
    math::Vec3 texel;
    return evaluate(record, ctx, &record.outVector, &texel) ? texel : math::Vec3(0.0, 0.0, 0.0);
}

}  // namespace qm::vessa_sdk::nodes

using qm::vessa_sdk::nodes::FileTextureInfo;

// Init notes whether the slot held a record already (a derived type's, or this node's from an
// earlier Init): such a record counts as in use.
QM_C_API bool fileTextureInit(const qm::vessa_sdk::interfaces::INode* node, void** slot) {
    const bool existed = slot && *slot;
    if (!qm::vessa_sdk::nodes::initRecord<FileTextureInfo>(node, slot)) return false;
    qm::vessa_sdk::nodes::initFileTextureState(*static_cast<FileTextureInfo*>(*slot), existed);
    return true;
}

QM_C_API bool fileTexturePrep(const qm::vessa_sdk::interfaces::INode* node, void* data) {
    return qm::vessa_sdk::nodes::prepRecord<FileTextureInfo>(node, data);
}

QM_C_API bool fileTextureEval(qm::vessa_sdk::EvalCtx* ctx, void* out) {
    return qm::vessa_sdk::nodes::evalRecord<FileTextureInfo>(ctx, out);
}

QM_C_API bool fileTextureFree(const qm::vessa_sdk::interfaces::INode* node, void** slot) {
    return qm::vessa_sdk::nodes::freeNodeInfo<FileTextureInfo>(node, slot);
}
