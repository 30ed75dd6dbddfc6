// A height map read from an image file: each texel's first colour channels averaged, optionally
// placed in a height range.
#include "core/image/height_map.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "corelib/fp_env_guard.h"
#include "corelib/os/posix_files.h"
#include "sdk/colour/image_io.h"

namespace qm::vessa {

namespace {

using vessa_sdk::impl::ImageDescription;
using vessa_sdk::impl::ImageFile;

// A bound of the height range as given, or 0 when it is not finite.
float finiteBound(float value) {
    return std::isfinite(value) ? value : 0.0f;
}

String outOfMemory(uint64 width, uint64 height) {
    return String::format("Out of memory for %llu x %llu pixels.", (unsigned long long)width,
                          (unsigned long long)height);
}

// The file's samples, every channel of every texel, or false with the reason in `error`.
bool readHeightSamples(const String& path, uint64 maxSamples, ImageDescription& description,
                       std::vector<float>& samples, String& error) {
    const vessa_sdk::impl::ImageIo* io = vessa_sdk::impl::imageIo();
    if (!io) {
        error = "the image module can't be loaded";
        return false;
    }
    // The image library's floating-point exceptions never reach the caller's flags.
    const FpEnvGuard guard;
    std::string reason;
    const std::unique_ptr<ImageFile> file = io->openImage(path.buf(), reason);
    if (!file) {
        error = reason.c_str();
        return false;
    }
    description = file->description();
    const int channels = description.channels;
    if (channels < 1 || channels > 4) {
        error = String::format("Unsupported %d-channel image.", channels);
        return false;
    }
    const uint64 width = uint64(std::max(description.width, 0)),
                 height = uint64(std::max(description.height, 0));
    if (width == 0 || height == 0) {
        error = "the image holds no pixels";
        return false;
    }
    if (width * height > maxSamples) {
        error = String::format("Image too large: %llu x %llu.", (unsigned long long)width,
                               (unsigned long long)height);
        return false;
    }
    const uint64 count = width * height * uint64(channels);
    try {
        samples.resize(count);
    } catch (const std::bad_alloc&) {
        error = outOfMemory(width, height);
        return false;
    }
    if (!file->readFloat(samples.data(), count, reason)) {
        error = reason.c_str();
        return false;
    }
    return true;
}

}  // namespace

bool HeightMap::load(const String& path, float minHeight, float maxHeight, bool remap,
                     String& error, uint64 maxSamples) {
    // Only a regular file is read: a pipe or a device would block the reader for good.
    String resolved;
    os::posix::FileStatus status;
    if (!os::posix::resolvedPath(path, resolved) || !os::posix::queryStatus(resolved, status)) {
        error = "no such file";
        return false;
    }
    if (!status.isRegularFile) {
        error = "not a regular file";
        return false;
    }
    ImageDescription description;
    std::vector<float> samples;
    if (!readHeightSamples(resolved, maxSamples, description, samples, error)) return false;

    const uint32 width = uint32(description.width), height = uint32(description.height);
    ImageFloat next;
    if (!next.create({width, height})) {
        error = outOfMemory(width, height);
        return false;
    }
    const uint64 channels = uint64(description.channels);
    const uint64 used = std::min<uint64>(channels, 3);
    // In double, so that neither the sum of large samples nor the span of the range overflows.
    const double low = finiteBound(minHeight), span = double(finiteBound(maxHeight)) - low;
    const float* texel = samples.data();
    for (uint64 i = 0; i < next.elementCount(); ++i, texel += channels) {
        double sum = 0;
        for (uint64 c = 0; c < used; ++c) sum += texel[c];
        double mean = sum * (1.0 / double(used));
        if (!std::isfinite(mean)) mean = 0;
        next.data[i] = float(remap ? low + span * std::clamp(mean, 0.0, 1.0) : mean);
    }
    heights = std::move(next);
    worldSize = math::Vec2f(float(width), float(height));
    procedural = false;
    return true;
}

}  // namespace qm::vessa
