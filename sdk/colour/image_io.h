#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "corelib/types.h"

// Everything the library does through its image library, behind one interface of plain types:
// reading and writing image files, the shared colour configuration and the conversion of pixels.
// The implementation lies in a private module beside the library (vessa/vessa_image_io.so),
// opened on the first image operation: the image library links some 260 others and costs about a
// second and 130 MiB at load, which no program that never touches an image should pay.
namespace qm::vessa_sdk::impl {

// Converts the first min(channels, 3) float channels of every pixel in place; a fourth (alpha)
// is never touched. Strides are in bytes. One instance may serve several threads at once.
class ColorProcessor {
public:
    virtual ~ColorProcessor() = default;
    virtual void apply(float* data, int width, int height, int channels, int64 channelStride,
                       int64 pixelStride, int64 rowStride) const = 0;
};
using ColorProcessorHandle = std::shared_ptr<const ColorProcessor>;

enum class PixelType : int32 { UInt8, UInt16, Float };

// Pixels in memory, channels and rows packed, alpha (a fourth channel) straight unless an
// ImageFileRequest says otherwise.
struct PixelView {
    void* data = nullptr;
    int width = 0;
    int height = 0;
    int channels = 0;
    PixelType type = PixelType::UInt8;
};

// An image read from a file, in the file's channels, packed and straight.
struct ImagePixels {
    int width = 0;
    int height = 0;
    int channels = 0;
    PixelType type = PixelType::UInt8;
    std::vector<unsigned char> bytes;
};

// A rectangle of pixels: its first pixel and its size.
struct PixelWindow {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// What an image file says of its first image (subimage 0, mip level 0). The size is the data
// window's: the pixels the file holds.
struct ImageDescription {
    int width = 0;
    int height = 0;
    int channels = 0;
    // -1 when the file names no alpha channel.
    int alphaChannel = -1;
    // The file's "oiio:ColorSpace"; empty when it names none.
    std::string colorSpace;
    // The file's EXIF "Orientation" (1 to 8 where valid); 0 when it has none.
    int orientation = 0;
    PixelWindow dataWindow;
    PixelWindow displayWindow;
};

// An image file opened for reading: its description at once, its pixels on request.
class ImageFile {
public:
    virtual ~ImageFile() = default;
    virtual const ImageDescription& description() const = 0;
    // Every channel of every pixel as a 32-bit float, packed, straight (alpha not multiplied
    // in), into `pixels`, which holds `count` floats. False with the reason in `error` when
    // reading fails or `count` is not width * height * channels: nothing is written past it.
    virtual bool readFloat(float* pixels, uint64 count, std::string& error) = 0;
};

// An image file to be written: the pixels in memory and how the file is to store them.
struct ImageFileRequest {
    // Where the bytes go.
    const char* path = nullptr;
    // A file name whose extension picks the format, so that a file written under a temporary name
    // gets the format of the name it will have; null means the path itself.
    const char* formatName = nullptr;
    PixelView pixels;
    // The file's sample type; the image library converts the pixels into it (and onto what the
    // format can hold). The file has the pixels' channels.
    PixelType fileType = PixelType::UInt8;
    // Whether a fourth channel is straight alpha (colour not multiplied by it). Associated alpha
    // is turned into straight by the writers of formats that store straight alpha.
    bool straightAlpha = true;
    // String attributes, such as "Software" or "oiio:ColorSpace".
    std::vector<std::pair<std::string, std::string>> attributes;
};

// The step at which writing an image file failed.
enum class ImageWriteStep : int32 { Create, Open, Write, Close };

struct ImageWriteFailure {
    ImageWriteStep step = ImageWriteStep::Create;
    // Whether the image library made an output for the format; `error` is then the output's
    // pending error text, which may be empty.
    bool hadOutput = false;
    std::string error;
};

// Failures return false (or null) with the reason in `error`; nothing here logs.
class ImageIo {
public:
    virtual ~ImageIo() = default;

    // The colour configuration. Callers serialise: readers under colorConfigLock() shared,
    // resetColorConfig under it exclusively.
    virtual bool resetColorConfig(const char* path, std::string& error) = 0;
    virtual std::vector<std::string> colorSpaceNames() const = 0;
    // The other names the configuration gives the space `name`; none when it has none.
    virtual std::vector<std::string> colorSpaceAliases(const char* name) const = 0;
    // The space that `text` names as the configuration reads it; empty when none.
    virtual std::string colorSpaceNamedIn(const char* text) const = 0;
    virtual std::string defaultColorSpace() const = 0;
    // Null when the configuration converts nothing from `from` to `to`.
    virtual ColorProcessorHandle colorProcessor(const char* from, const char* to,
                                                const char* contextKey,
                                                const char* contextValue) const = 0;

    // `destination` (which may be `source` itself) gets `source` through `processor`. Equal sizes
    // and channel counts.
    virtual bool convert(const ColorProcessor& processor, const PixelView& source,
                         const PixelView& destination, std::string& error) const = 0;
    virtual bool readImage(const char* path, PixelType type, ImagePixels& image,
                           std::string& error) const = 0;
    // The file's first image described, its pixels not read yet; null with the reason in `error`
    // when the file cannot be opened as an image or holds a volume (more than one depth slice).
    virtual std::unique_ptr<ImageFile> openImage(const char* path, std::string& error) const = 0;
    // Creates an output for the request's format, opens the path, writes every pixel in one
    // call and closes it. False with the step and the reason in `failure`; what a failed write
    // leaves at the path is the image library's.
    virtual bool writeImageFile(const ImageFileRequest& request,
                                ImageWriteFailure& failure) const = 0;
    // Whether the format that `formatName`'s extension names keeps an alpha channel; false when
    // the image library writes no such format.
    virtual bool formatStoresAlpha(const char* formatName) const = 0;
    // The pixels as they are, straight alpha, in the format the path's extension names.
    bool writeImage(const char* path, const PixelView& pixels, std::string& error) const;

    // The image library's shared image cache with its memory limit in MiB and the number of
    // errors it reports per file: made on the first call and held for the process, never
    // destroyed before its last user; later calls give the same cache. Null when it cannot be
    // made.
    virtual const void* sharedImageCache(int maxMemoryMB, int maxErrorsPerFile) = 0;
    // An integer attribute of the shared image cache; false when it has none of that name.
    virtual bool imageCacheAttribute(const char* name, int& value) const = 0;
};

inline bool ImageIo::writeImage(const char* path, const PixelView& pixels,
                                std::string& error) const {
    ImageFileRequest request;
    request.path = path;
    request.pixels = pixels;
    request.fileType = pixels.type;
    ImageWriteFailure failure;
    if (writeImageFile(request, failure)) return true;
    error = failure.error.empty() ? "the image library gives no reason" : failure.error;
    return false;
}

// The module's entry point: a new ImageIo with no configuration applied yet.
using CreateImageIo = ImageIo* (*)();
constexpr const char* kImageIoModule = "vessa_image_io.so";
constexpr const char* kCreateImageIo = "vessa_createImageIo";

// The process's image I/O, loaded once on first use with the library's colour configuration
// applied; null, after one logged error, when the module cannot be loaded.
ImageIo* imageIo();

// Asks for the shared image cache with these attributes (ImageIo::sharedImageCache): made at once
// when the image module is loaded, else as it loads, so that asking costs no image library.
void wantSharedImageCache(int maxMemoryMB, int maxErrorsPerFile);
// Makes the cache asked for, if any, in a module that has just loaded.
void applySharedImageCache(ImageIo& io);

}  // namespace qm::vessa_sdk::impl
