#include "core/image/denoise.h"

#include <functional>
#include <initializer_list>
#include <string>

#include "corelib/log.h"

namespace qm::vessa::vsi {

namespace {

using denoiser::BufferRef;
using denoiser::DeviceRef;
using denoiser::DeviceType;
using denoiser::FilterRef;
using denoiser::Format;

constexpr size_t kPixelBytes = sizeof(math::Vec3f);
static_assert(kPixelBytes == 3 * sizeof(float));

// Runs the steps in order with the error check after each; false at the first that fails.
bool checkedSteps(const DeviceRef& device, std::initializer_list<std::function<void()>> steps) {
    for (const std::function<void()>& step : steps) {
        step();
        if (!checkOidnError(device)) return false;
    }
    return true;
}

std::string dimensions(const DenoiseImage& image) {
    return std::to_string(image.width) + " x " + std::to_string(image.height);
}

// An auxiliary image and the name it is bound by.
struct Guide {
    const char* name;
    const DenoiseImage& image;
};

// One operation's device, its answer to "systemMemorySupported" and its main "RT" filter.
struct Call {
    DeviceRef device;
    bool shared = false;
    FilterRef filter;

    // Creates the device of the type asked for, commits it and creates the filter, each
    // checked; false at the first failure.
    bool open(bool useGpu) {
        device = denoiser::newDevice(useGpu ? DeviceType::Default : DeviceType::Cpu);
        if (!checkOidnError(device) || !checkedSteps(device, {[&] { device->commit(); }}))
            return false;
        shared = device->getBool("systemMemorySupported");
        return checkedSteps(device, {[&] { filter = device->newFilter("RT"); }});
    }

    // The image's pixels as a buffer: a view of them when the device reads the caller's
    // memory, otherwise a buffer of the device's own with the pixels written into it. Inputs
    // are only read.
    BufferRef bufferOf(const DenoiseImage& image) const {
        const size_t bytes = image.elementCount() * kPixelBytes;
        if (shared) return device->newSharedBuffer(const_cast<math::Vec3f*>(image.data), bytes);
        BufferRef buffer = device->newBuffer(bytes);
        if (buffer) buffer->write(0, bytes, image.data);
        return buffer;
    }

    // Binds `buffer` to `target` as `name`: `size` pixels in rows `rowPixels` apart.
    static void bindRows(const FilterRef& target, const char* name, const BufferRef& buffer,
                         math::Vec2u size, uint32 rowPixels) {
        target->setImage(name, buffer, Format::Float3, size.x, size.y, 0, kPixelBytes,
                         size_t(rowPixels) * kPixelBytes);
    }

    // Whether every guide given is the colour image's size, checked before anything is
    // touched. A guide's rows are bound the colour's rows apart, so one of another size would be
    // read in the wrong places or past its end: an invalid argument of the device, logged.
    bool guidesFit(std::initializer_list<Guide> guides, const DenoiseImage& color) const {
        for (const Guide& guide : guides) {
            const DenoiseImage& image = guide.image;
            if (image.isEmpty() || (image.width == color.width && image.height == color.height))
                continue;
            device->setError(denoiser::Error::InvalidArgument,
                             std::string("image '") + guide.name + "' is " + dimensions(image) +
                                 " pixels, the colour image " + dimensions(color));
            return checkOidnError(device);
        }
        return true;
    }

    // Reads a device buffer's result back into the colour image; true for a shared one.
    bool readBack(const BufferRef& buffer, DenoiseImage& color) const {
        if (shared) return true;
        return checkedSteps(
            device, {[&] { buffer->read(0, color.elementCount() * kPixelBytes, color.data); }});
    }
};

}  // namespace

bool checkOidnError(const denoiser::DeviceRef& device) {
    if (!device) {
        logError("An OIDN 'OutOfMemory' error occurred: '%s'", "no device could be created");
        return false;
    }
    // The device is held for the whole check.
    const DeviceRef held = device;
    const char* message = "";
    const denoiser::Error error = held->getError(&message);
    static constexpr const char* kNames[] = {
        "Unknown",     "InvalidArgument",     "InvalidOperation",
        "OutOfMemory", "UnsupportedHardware", "Cancelled"};
    const int code = int(error);
    if (code < 1 || code > 6) return true;
    logError("An OIDN '%s' error occurred: '%s'", kNames[code - 1], message);
    return false;
}

bool denoise(bool useGpu, DenoiseImage& color, DenoiseImage& albedo, DenoiseImage& normal,
             math::Vec2u size, bool hdr) {
    Call call;
    if (!call.open(useGpu)) return false;
    const DeviceRef& device = call.device;
    const FilterRef& filter = call.filter;
    auto bind = [&](const FilterRef& target, const char* name, const BufferRef& buffer) {
        Call::bindRows(target, name, buffer, size, color.width);
    };

    const std::initializer_list<Guide> guides = {{"albedo", albedo}, {"normal", normal}};
    if (!call.guidesFit(guides, color)) return false;

    // Each auxiliary image is cleaned in place, then guides the main filter.
    for (const Guide& aux : guides) {
        if (aux.image.isEmpty()) continue;
        const BufferRef buffer = call.bufferOf(aux.image);
        FilterRef prefilter;
        if (!checkedSteps(device,
                          {[&] { prefilter = device->newFilter("RT"); },
                           [&] { bind(prefilter, aux.name, buffer); },
                           [&] { bind(prefilter, "output", buffer); },
                           [&] { prefilter->setInt("tileAlignment", 1); },
                           [&] { prefilter->setInt("quality", 6); }, [&] { prefilter->commit(); },
                           [&] { prefilter->execute(); }, [&] { prefilter.reset(); },
                           [&] { bind(filter, aux.name, buffer); }}))
            return false;
    }

    // The colour, denoised in place; the auxiliary images are clean now.
    const BufferRef colorBuffer = call.bufferOf(color);
    if (!checkedSteps(
            device,
            {[&] { bind(filter, "color", colorBuffer); },
             [&] { bind(filter, "output", colorBuffer); }, [&] { filter->setBool("hdr", hdr); },
             [&] { filter->setInt("tileAlignment", 1); }, [&] { filter->setInt("quality", 6); },
             [&] { filter->setBool("cleanAux", true); }, [&] { filter->commit(); },
             [&] { filter->execute(); }}))
        return false;
    return call.readBack(colorBuffer, color);
}

bool denoiseColor(bool useGpu, DenoiseImage& color) {
    Call call;
    if (!call.open(useGpu)) return false;
    const FilterRef& filter = call.filter;
    const BufferRef buffer = call.bufferOf(color);
    // Packed strides, the library's automatic ones.
    auto bind = [&](const char* name) {
        filter->setImage(name, buffer, Format::Float3, color.width, color.height);
    };
    if (!checkedSteps(call.device, {[&] { bind("color"); }, [&] { bind("output"); },
                                    [&] { filter->setBool("hdr", false); },
                                    [&] { filter->setInt("quality", 5); },
                                    [&] { filter->setBool("cleanAux", true); },
                                    [&] { filter->commit(); }, [&] { filter->execute(); }}))
        return false;
    return call.readBack(buffer, color);
}

bool denoiseWithAux(bool useGpu, DenoiseImage& color, const DenoiseImage& albedo,
                    const DenoiseImage& normal, math::Vec2u size, bool hdr) {
    Call call;
    if (!call.open(useGpu)) return false;
    const DeviceRef& device = call.device;
    const FilterRef& filter = call.filter;
    auto bind = [&](const char* name, const BufferRef& buffer) {
        Call::bindRows(filter, name, buffer, size, color.width);
    };
    const std::initializer_list<Guide> guides = {{"albedo", albedo}, {"normal", normal}};
    if (!call.guidesFit(guides, color)) return false;
    const BufferRef colorBuffer = call.bufferOf(color);
    if (!checkedSteps(device, {[&] { bind("color", colorBuffer); }})) return false;
    // The auxiliary buffers as they are; the filter keeps them, this call drops its own at once.
    for (const Guide& guide : guides) {
        if (guide.image.isEmpty()) continue;
        if (!checkedSteps(device, {[&] { bind(guide.name, call.bufferOf(guide.image)); }}))
            return false;
    }
    if (!checkedSteps(
            device,
            {[&] { bind("output", colorBuffer); }, [&] { filter->setBool("hdr", hdr); },
             [&] { filter->setInt("tileAlignment", 1); },
             [&] { filter->setInt("tileOverlap", 32); }, [&] { filter->setInt("quality", 6); },
             [&] { filter->setBool("cleanAux", true); }, [&] { filter->commit(); },
             [&] { filter->execute(); }}))
        return false;
    return call.readBack(colorBuffer, color);
}

}  // namespace qm::vessa::vsi
