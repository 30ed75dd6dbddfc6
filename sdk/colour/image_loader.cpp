#include "sdk/colour/image_loader.h"

#include <memory>
#include <string>

#include "corelib/fp_env_guard.h"
#include "corelib/os/posix_files.h"
#include "sdk/api/color_config.h"
#include "sdk/colour/color_processors.h"
#include "sdk/colour/image_errors.h"

namespace qm::vessa {

namespace {

using vessa_sdk::impl::ImageDescription;
using vessa_sdk::impl::PixelType;
using vessa_sdk::impl::PixelView;

// The key of the regular file at `path`; false when the path names none. Devices, pipes and
// folders are not files to read: a pipe would block the reader for good.
bool keyOf(const String& path, bool toLinear, LoadedImageKey& key) {
    os::posix::FileStatus file;
    if (!os::posix::resolvedPath(path, key.path) || !os::posix::queryStatus(key.path, file) ||
        !file.isRegularFile)
        return false;
    key.mtimeSeconds = file.mtimeSeconds;
    key.mtimeNanoseconds = file.mtimeNanoseconds;
    key.toLinear = toLinear;
    return true;
}

bool formatOf(int channels, ImageTextureFormat& format) {
    switch (channels) {
        case 1:
            format = ImageTextureFormat::Float;
            return true;
        case 3:
            format = ImageTextureFormat::Rgbf;
            return true;
        case 4:
            format = ImageTextureFormat::Rgbaf;
            return true;
        default:
            return false;
    }
}

ImageLoadStatus failed(ImageLoadStatus status, const String& path, const String& message) {
    reportImageError(path, message);
    return status;
}

ImageLoadStatus failed(ImageLoadStatus status, const String& path, const std::string& message) {
    return failed(status, path, String(message.c_str()));
}

// Reads the file at `path` into `image`, refusing before anything is allocated an image of more
// than `maxFloats` floats; the file's sides are its own, and their product is taken in 64 bits.
ImageLoadStatus readPixels(const String& path, uint64 maxFloats, ImageTexture& image,
                           ImageDescription& description) {
    const vessa_sdk::impl::ImageIo* io = vessa_sdk::impl::imageIo();
    if (!io) return ImageLoadStatus::ReadFailed;  // the module's loader has said why
    std::string error;
    const std::unique_ptr<vessa_sdk::impl::ImageFile> file = io->openImage(path.buf(), error);
    if (!file) return failed(ImageLoadStatus::ReadFailed, path, error);
    description = file->description();

    ImageTextureFormat format;
    if (!formatOf(description.channels, format))
        return failed(ImageLoadStatus::UnsupportedChannels, path,
                      String::format("Unsupported %d-channel image.", description.channels));
    const uint64 width = uint64(description.width), height = uint64(description.height);
    const uint64 floats = width * height * uint64(description.channels);
    if (floats > maxFloats)
        return failed(ImageLoadStatus::ReadFailed, path,
                      String::format("Image too large: %llu x %llu.", (unsigned long long)width,
                                     (unsigned long long)height));
    if (!image.allocate(math::Vec2u(uint32(width), uint32(height)), format))
        return failed(ImageLoadStatus::ReadFailed, path,
                      String::format("Out of memory for %llu x %llu pixels.",
                                     (unsigned long long)width, (unsigned long long)height));
    if (!file->readFloat(image.floats(), floats, error))
        return failed(ImageLoadStatus::ReadFailed, path, error);
    return ImageLoadStatus::Loaded;
}

// Converts the pixels from the file's colour space to "linear"; what goes wrong is logged (on
// every load) and leaves them as read.
void convertToLinear(ImageTexture& image, const ImageDescription& description, const String& path) {
    String source(description.colorSpace.c_str());
    if (source.isEmpty()) source = vessa_sdk::ColorConfig::parseColorSpace(path, true);
    if (source.compareNoCase("linear") == 0) return;
    const PixelView pixels{image.floats(), int(image.width()), int(image.height()),
                           int(image.channels()), PixelType::Float};
    vessa_sdk::impl::convertPixels(pixels, pixels, source, "linear");
}

}  // namespace

bool loadImageLinear(LoadedImageCache& cache, ImageTextureRef& out, ImageDescription& description,
                     ImageLoadStatus& status, const String& path, bool toLinear) {
    description = ImageDescription();
    LoadedImageKey key;
    if (!keyOf(path, toLinear, key)) {
        out.release();
        status = ImageLoadStatus::NotAFile;
        return false;
    }
    const int32 bucket = cache.bucketOf(key.path);
    if (cache.acquire(key, bucket, out, description)) {
        status = ImageLoadStatus::FromCache;
        return true;
    }

    // The image library's floating-point exceptions never reach the caller's flags.
    const FpEnvGuard guard;
    auto image = std::make_unique<ImageTexture>();
    ImageDescription read;
    status = readPixels(key.path, cache.maxImageFloats(), *image, read);
    if (status != ImageLoadStatus::Loaded) {
        out.release();
        return false;
    }
    if (toLinear && image->width() != 0 && image->height() != 0)
        convertToLinear(*image, read, path);
    // Held before it is entered, so that no lookup meets it at 0 uses and takes it for one that
    // is going.
    ImageTexture* loaded = image.release();
    out.adopt(&cache, loaded, bucket);
    cache.insert(key, bucket, loaded, read);
    description = std::move(read);
    return true;
}

}  // namespace qm::vessa
