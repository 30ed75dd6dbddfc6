// The image I/O module: the library's ImageIo through OpenImageIO. It links only OpenImageIO and
// the standard library; the library loads it on first use (see sdk/colour/image_io.h).
#include <OpenImageIO/color.h>
#include <OpenImageIO/imagebuf.h>
#include <OpenImageIO/imagebufalgo.h>
#include <OpenImageIO/imagecache.h>
#include <OpenImageIO/imageio.h>

#include <exception>
#include <memory>
#include <new>
#include <utility>

#include "corelib/export.h"
#include "sdk/colour/image_io.h"
#include "sdk/colour/module/file_structure_check.h"

namespace qm::vessa_sdk::impl {
namespace {

// There is no default case: UInt8, or a value outside the enum, falls out of the switch and gets
// the 8-bit type.
OIIO::TypeDesc typeOf(PixelType type) {
    switch (type) {
        case PixelType::UInt16:
            return OIIO::TypeDesc::UINT16;
        case PixelType::Float:
            return OIIO::TypeDesc::FLOAT;
        case PixelType::UInt8:
            break;
    }
    return OIIO::TypeDesc::UINT8;
}

// The caller's pixels as an image of the library, without copying them.
OIIO::ImageBuf wrap(const PixelView& pixels) {
    // No strides are given, so rows must lie back to back: 4 x 2 pixels of 3 UInt16 channels are
    // read as exactly 48 bytes. The result points into the caller's memory, which must outlive it.
    return OIIO::ImageBuf(
        OIIO::ImageSpec(pixels.width, pixels.height, pixels.channels, typeOf(pixels.type)),
        pixels.data);
}

// One of the library's processors as one the image library applies.
class ProcessorAdapter final : public OIIO::ColorProcessor {
public:
    explicit ProcessorAdapter(const impl::ColorProcessor& processor) : m_processor(processor) {}
    // Answering false keeps the image library from treating the conversion as an identity and
    // skipping apply.
    bool isNoOp() const override { return false; }
    bool hasChannelCrosstalk() const override { return false; }
    void apply(float* data, int width, int height, int channels, OIIO::stride_t channelStride,
               OIIO::stride_t pixelStride, OIIO::stride_t rowStride) const override {
        m_processor.apply(data, width, height, channels, channelStride, pixelStride, rowStride);
    }

private:
    // Borrowed, not owned: convert keeps the adapter on its stack, so the processor outlives it.
    const impl::ColorProcessor& m_processor;
};

// A processor the configuration made, as one of the library's.
class ConfigProcessor final : public impl::ColorProcessor {
public:
    explicit ConfigProcessor(OIIO::ColorProcessorHandle processor)
        : m_processor(std::move(processor)) {}
    void apply(float* data, int width, int height, int channels, int64 channelStride,
               int64 pixelStride, int64 rowStride) const override {
        m_processor->apply(data, width, height, channels, channelStride, pixelStride, rowStride);
    }

private:
    // A shared handle, so the processor stays valid for its holder even after resetColorConfig
    // changes the configuration it came from.
    OIIO::ColorProcessorHandle m_processor;
};

// The file's reader at its first image, reading channels straight, as the file holds them: the
// library premultiplies none. Null, with the library's reason in `error`, when no reader takes it.
std::unique_ptr<OIIO::ImageInput> openInput(const char* path, std::string& error) {
    // Checked before the open, because opening already parses the header; the check has then put
    // its reason in `error`.
    if (!fileStructureFits(path, error)) return nullptr;
    OIIO::ImageSpec config;
    config.attribute("oiio:UnassociatedAlpha", 1);
    auto input = OIIO::ImageInput::open(path, &config);
    if (!input) {
        error = OIIO::geterror();
        if (error.empty()) error = "no image reader opens the file";
    }
    return input;
}

ImageDescription describe(const OIIO::ImageSpec& spec) {
    ImageDescription description;
    description.width = spec.width;
    description.height = spec.height;
    description.channels = spec.nchannels;
    // -1 when the image has no alpha channel.
    description.alphaChannel = spec.alpha_channel;
    description.colorSpace = spec.get_string_attribute("oiio:ColorSpace");
    // 0 stands for a file that states no orientation, distinct from 1, the upright one.
    description.orientation = spec.get_int_attribute("Orientation", 0);
    // Both windows are an origin and a size, not two corners: columns 10 to 109 give x = 10 and
    // width = 100.
    description.dataWindow = {spec.x, spec.y, spec.width, spec.height};
    description.displayWindow = {spec.full_x, spec.full_y, spec.full_width, spec.full_height};
    return description;
}

// Readers are written for files, not for what a damaged file makes of them: whatever one throws
// is a failed read.
template <class Action>
bool guarded(std::string& error, Action&& action) {
    // A false from the action passes through with the reason it set itself; an exception
    // overwrites `error` and ends in the false below.
    try {
        return action();
    } catch (const std::exception& e) {
        error = e.what();
    } catch (...) {
        error = "the image reader failed";
    }
    return false;
}

class OiioImageFile final : public ImageFile {
public:
    // The description is built from m_input, not from the parameter, which is empty once moved
    // from. This needs m_input declared before m_description, since members are initialised in
    // that order.
    explicit OiioImageFile(std::unique_ptr<OIIO::ImageInput> input)
        : m_input(std::move(input)), m_description(describe(m_input->spec())) {}

    const ImageDescription& description() const override { return m_description; }

    bool readFloat(float* pixels, uint64 count, std::string& error) override {
        const OIIO::ImageSpec& spec = m_input->spec();
        // `count` is in floats, not bytes: a 4 x 4 image of 3 channels needs 48. The product is
        // taken in 64 bits, as 50000 x 50000 x 4 overflows 32. The casts rely on openImage having
        // refused negative sizes.
        if (count != uint64(spec.width) * uint64(spec.height) * uint64(spec.nchannels)) {
            error = "the pixel buffer does not fit the image";
            return false;
        }
        return guarded(error, [&] {
            // First subimage, full-resolution level, channels 0 up to but excluding nchannels,
            // converted to float whatever type the file stores.
            if (m_input->read_image(0, 0, 0, spec.nchannels, OIIO::TypeDesc::FLOAT, pixels))
                return true;
            error = m_input->geterror();
            if (error.empty()) error = "the pixels cannot be read";
            return false;
        });
    }

private:
    std::unique_ptr<OIIO::ImageInput> m_input;
    ImageDescription m_description;
};

// Holds one colour configuration and the shared image cache. The colour space queries and
// colorProcessor dereference m_config unchecked, so resetColorConfig must have created it first;
// reading, writing and convert do not use it.
class OiioImageIo final : public ImageIo {
public:
    bool resetColorConfig(const char* path, std::string& error) override {
        try {
            if (!m_config) {
                // If the constructor throws, m_config stays null and the next call constructs
                // again instead of resetting.
                m_config = std::make_unique<OIIO::ColorConfig>(path);
                error = m_config->geterror();
            } else if (!m_config->reset(path)) {
                error = m_config->geterror();
            }
        } catch (const std::exception& e) {
            error = e.what();
        }
        // The result is read from `error`, and a successful reset leaves that string untouched, so
        // the caller passes it in empty.
        return error.empty();
    }

    std::vector<std::string> colorSpaceNames() const override {
        std::vector<std::string> names;
        for (int i = 0, n = m_config->getNumColorSpaces(); i < n; ++i) {
            const char* name = m_config->getColorSpaceNameByIndex(i);
            // A missing name is kept as an empty string, so that position i in the result remains
            // the configuration's index i.
            names.emplace_back(name ? name : "");
        }
        return names;
    }

    std::vector<std::string> colorSpaceAliases(const char* name) const override {
        return m_config->getAliases(name);
    }

    std::string colorSpaceNamedIn(const char* text) const override {
        return std::string(m_config->parseColorSpaceFromString(text));
    }

    std::string defaultColorSpace() const override {
        const char* name = m_config->getColorSpaceNameByRole("default");
        return name ? name : "";
    }

    ColorProcessorHandle colorProcessor(const char* from, const char* to, const char* contextKey,
                                        const char* contextValue) const override {
        try {
            OIIO::ColorProcessorHandle made =
                m_config->createColorProcessor(from, to, contextKey, contextValue);
            // A null handle and an exception both end in the null return below, which carries no
            // reason.
            if (made) return std::make_shared<ConfigProcessor>(std::move(made));
        } catch (...) {
        }
        return nullptr;
    }

    bool convert(const impl::ColorProcessor& processor, const PixelView& source,
                 const PixelView& destination, std::string& error) const override {
        const ProcessorAdapter adapter(processor);
        OIIO::ImageBuf target = wrap(destination);
        bool converted;
        // Equal data pointers mean conversion in place: one image serves as both ends, and the
        // size and type in `source` are ignored in favour of those in `destination`.
        if (source.data == destination.data) {
            // False leaves alpha alone, with no division before the conversion or multiplication
            // after it; the empty region means the whole image. 0 threads lets the image library
            // choose, so the processor's apply may run on several threads at once.
            converted = OIIO::ImageBufAlgo::colorconvert(target, target, &adapter, false, {}, 0);
        } else {
            const OIIO::ImageBuf from = wrap(source);
            converted = OIIO::ImageBufAlgo::colorconvert(target, from, &adapter, false, {}, 0);
        }
        error = target.geterror();
        return converted;
    }

    bool readImage(const char* path, PixelType type, ImagePixels& image,
                   std::string& error) const override {
        auto input = openInput(path, error);
        if (!input) return false;
        const OIIO::ImageSpec& spec = input->spec();
        image.width = spec.width;
        image.height = spec.height;
        image.channels = spec.nchannels;
        image.type = type;
        try {
            // Sized for the requested type, not the file's: 4 x 4 pixels of 3 channels as UInt16
            // take 96 bytes. The header sets the size, so running out of memory is reported as a
            // failed read; `image` then already carries the header's dimensions, and callers must
            // go by the result.
            image.bytes.resize(spec.image_pixels() * size_t(spec.nchannels) * typeOf(type).size());
        } catch (const std::bad_alloc&) {
            error = "out of memory for the pixels";
            return false;
        }
        const bool read =
            input->read_image(0, 0, 0, spec.nchannels, typeOf(type), image.bytes.data());
        if (!read) error = input->geterror();
        return read;
    }

    std::unique_ptr<ImageFile> openImage(const char* path, std::string& error) const override {
        std::unique_ptr<ImageFile> file;
        // The result of guarded is not needed: `file` is set in the last step, so a refusal or an
        // exception leaves it null with the reason in `error`.
        guarded(error, [&] {
            auto input = openInput(path, error);
            if (!input) return false;
            const OIIO::ImageSpec& spec = input->spec();
            // readFloat counts width x height x channels, but the reader would write all slices: a
            // 64 x 64 x 64 volume of one channel passes with 4096 floats and fills 262144.
            if (spec.depth != 1) {
                error = "volume images are not read";
                return false;
            }
            // Cast to uint64 in readFloat, two negative sizes could multiply to a plausible count,
            // as -4 x -4 gives 16.
            if (spec.width < 0 || spec.height < 0 || spec.nchannels < 0) {
                error = "the file gives a negative image size";
                return false;
            }
            file = std::make_unique<OiioImageFile>(std::move(input));
            return true;
        });
        return file;
    }

    bool writeImageFile(const ImageFileRequest& request,
                        ImageWriteFailure& failure) const override {
        failure = ImageWriteFailure();
        const PixelView& pixels = request.pixels;
        // Without a format name, the path's extension chooses the writer.
        auto output =
            OIIO::ImageOutput::create(request.formatName ? request.formatName : request.path);
        if (!output) {
            failure.error = OIIO::geterror();
            return false;
        }
        failure.hadOutput = true;
        // The type stored in the file; write_image below is told the type in memory and converts
        // between them, for instance Float pixels into a UInt8 file.
        OIIO::ImageSpec spec(pixels.width, pixels.height, pixels.channels,
                             typeOf(request.fileType));
        // Without this the writers of straight-alpha formats would divide by alpha again.
        if (request.straightAlpha) spec.attribute("oiio:UnassociatedAlpha", 1);
        // Applied last, so a request attribute replaces one of the same name set above.
        for (const auto& [name, value] : request.attributes) spec.attribute(name, value);
        // The output's pending error, taken (and so cleared) at the step that failed.
        const auto failed = [&] {
            failure.error = output->geterror();
            return false;
        };
        return guarded(failure.error, [&] {
            // Each step is recorded before it is tried, so that an exception also leaves the step
            // it came from. After success it stays at Close, so the result must be looked at
            // first.
            failure.step = ImageWriteStep::Open;
            if (!output->open(request.path, spec)) return failed();
            failure.step = ImageWriteStep::Write;
            if (!output->write_image(typeOf(pixels.type), pixels.data)) {
                // The reason is taken before closing, so that an error from close cannot take its
                // place.
                failed();
                output->close();
                return false;
            }
            failure.step = ImageWriteStep::Close;
            // Writers may hold data back until close, so the file counts as written only once that
            // succeeds.
            return output->close() || failed();
        });
    }

    bool formatStoresAlpha(const char* formatName) const override {
        const auto output = OIIO::ImageOutput::create(formatName);
        if (!output) OIIO::geterror();  // taken, so that it is not left for the next failure
        // An unknown format answers false, just like a known one without alpha.
        return output && output->supports("alpha");
    }

    const void* sharedImageCache(int maxMemoryMB, int maxErrorsPerFile) override {
        // OpenImageIO 2.4 gives the shared cache as a plain pointer; it is kept for the process.
        if (!m_cache) m_cache = OIIO::ImageCache::create(true);
        if (!m_cache) return nullptr;
        // Set again on each call: the cache is shared across the process, so the latest limits
        // apply to its other users too.
        m_cache->attribute("max_memory_MB", maxMemoryMB);
        m_cache->attribute("max_errors_per_file", maxErrorsPerFile);
        return m_cache;
    }

    bool imageCacheAttribute(const char* name, int& value) const override {
        // False until sharedImageCache has obtained the cache, with `value` left as it was.
        return m_cache && m_cache->getattribute(name, value);
    }

private:
    std::unique_ptr<OIIO::ColorConfig> m_config;
    OIIO::ImageCache* m_cache = nullptr;
};

}  // namespace
}  // namespace qm::vessa_sdk::impl

// The caller owns the object, which starts with neither configuration nor cache; null when memory
// runs out, so no exception crosses the C interface.
QM_C_API qm::vessa_sdk::impl::ImageIo* vessa_createImageIo() {
    return new (std::nothrow) qm::vessa_sdk::impl::OiioImageIo();
}
