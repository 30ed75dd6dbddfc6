/*
 * Finds color space names, guesses them from text such as file names, and converts single colors
 * and whole images between spaces. Name lookups consult the color configuration, with "linear"
 * recognised without it. Single colors try a built-in transfer function before asking for a
 * processor, while images are handed to convertPixels. The conversions to and from linear are thin
 * wrappers around the two transform overloads.
 */
#include "sdk/api/color_config.h"

#include <climits>

#include "corelib/log.h"
#include "corelib/path.h"
#include "sdk/colour/color_config_reader.h"
#include "sdk/colour/color_processors.h"
#include "sdk/colour/color_transfer.h"

namespace qm::vessa_sdk {
namespace {

// A parse result worth returning: not empty, not the "default" placeholder, and not merely the
// configuration's default space, which a configuration without strict parsing answers for any
// text that names no space at all (OpenColorIO's stand-in configuration does so for everything).
String parsedSpace(const String& text, const char* name, const char* defaultSpace) {
    if (!name || !*name || String::compareNoCase(name, "default") == 0) return String();
    // With a default space named "raw", the text "shot_raw.exr" keeps the answer "raw" because it
    // contains the name, while "shot.exr" gives an empty string.
    const bool onlyTheDefault = defaultSpace && String::compareNoCase(name, defaultSpace) == 0 &&
                                !text.contains(name, true);
    return onlyTheDefault ? String() : String(name);
}

// OpenColorIO's own current configuration (from its OCIO variable, or none) reads the text.
String parseWithCurrentOcioConfig(const String& text) {
    const impl::ColorConfigReader* reader = impl::colorConfigReader();
    std::string name, defaultSpace;
    if (!reader || !reader->parseWithCurrentConfig(text.buf(), name, defaultSpace)) return String();
    return parsedSpace(text, name.c_str(), defaultSpace.empty() ? nullptr : defaultSpace.c_str());
}

String parseWithSharedConfig(const String& text) {
    const impl::ImageIo* io = impl::imageIo();
    if (!io) return String();
    // The lock is held across both queries, so the name and the default space come from the same
    // state of the configuration; both are copied into strings of their own.
    std::shared_lock lock(impl::colorConfigLock());
    const std::string name = io->colorSpaceNamedIn(text.buf());
    const std::string defaultSpace = io->defaultColorSpace();
    return parsedSpace(text, name.c_str(), defaultSpace.empty() ? nullptr : defaultSpace.c_str());
}

}  // namespace

namespace impl {
namespace {

// A scene or image made with another configuration may name spaces this one lacks; saying which
// name is unknown tells the user what to map or which configuration to choose.
void logIfUnknown(const String& name) {
    if (ColorConfig::findColorSpace(name).isEmpty())
        logError(
            "Unknown color space '%s': the color configuration in force has no space or "
            "alias of that name.",
            name.buf());
}

}  // namespace

void logCannotConvert(const String& from, const String& to) {
    logError("Cannot convert from '%s' to '%s'.", from.buf(), to.buf());
    logIfUnknown(from);
    // When the names differ only in case, an unknown one is reported once and not twice.
    if (to.compareNoCase(from) != 0) logIfUnknown(to);
}

}  // namespace impl

String ColorConfig::findColorSpace(String name) {
    const String wanted = name.trim();
    // Answered before the configuration is asked, so "linear" is found even if no space of that
    // name is listed.
    if (wanted.compareNoCase("linear") == 0) return "linear";
    for (const String& entry : colorSpaces()) {
        // Returns the configuration's own spelling, not the caller's, so a name in other case or
        // with blanks around it comes back in its listed form.
        if (entry.trim().compareNoCase(wanted) == 0) return entry;
    }
    return impl::colorSpaceOfAlias(wanted);
}

String ColorConfig::parseColorSpace(String text, bool fallback) {
    // OpenColorIO's current configuration takes precedence; the shared one is asked only when the
    // first gives no usable name.
    String found = parseWithCurrentOcioConfig(text);
    if (found.isEmpty()) found = parseWithSharedConfig(text);
    if (!found.isEmpty() || !fallback) return found;
    // Last resort, by file extension alone: "wall.png" gives "sRGB", while "wall.exr" or a text
    // without extension gives "linear".
    const String ext = Path::ext(text, false).toLower(true);
    const bool eightBit = ext == "png" || ext == "jpg" || ext == "tga" || ext == "bmp";
    return eightBit ? "sRGB" : "linear";
}

// Equal names return the color untouched in double precision; otherwise red, green and blue pass
// through single precision. Alpha is never converted. On failure the error is logged and the input
// color comes back, so the result alone does not tell the caller.
math::RgbaT<double> ColorConfig::transform(math::RgbaT<double> color, String from, String to) {
    if (from.compareNoCase(to) == 0) return color;
    float rgb[3] = {float(color.r), float(color.g), float(color.b)};
    impl::Transfer transfer;
    if (impl::builtInTransfer(from, to, transfer)) {
        for (float& value : rgb) value = impl::applyTransfer(transfer, value);
    } else {
        const impl::ColorProcessorHandle processor =
            colorProcessorFor(from, to, String(), String());
        if (!processor) {
            impl::logCannotConvert(from, to);
            return color;
        }
        // The color is passed as an image of one pixel: three channels of 4 bytes each, 12 bytes
        // to the pixel and to the row.
        processor->apply(rgb, 1, 1, 3, sizeof(float), 3 * sizeof(float), 3 * sizeof(float));
    }
    return math::RgbaT<double>(rgb[0], rgb[1], rgb[2], color.a);
}

// An unknown space returns the color unchanged, as transform does.
math::RgbaT<double> ColorConfig::colorSpaceToLinear(math::RgbaT<double> color, String space) {
    return transform(color, space, "linear");
}

math::RgbaT<double> ColorConfig::linearToColorSpace(math::RgbaT<double> color, String space) {
    return transform(color, "linear", space);
}

bool ColorConfig::transform(Image image, String from, String to) {
    if (!image.isValid()) return false;
    // An empty name stands for "sRGB", so two empty names, or one empty and one "sRGB", count as
    // equal and succeed without touching a pixel.
    if (from.isEmpty()) from = "sRGB";
    if (to.isEmpty()) to = "sRGB";
    if (from == to) return true;
    // The pixel view holds its size as int, so larger dimensions must be refused before the casts
    // below.
    if (image.width() > uint64(INT_MAX) || image.height() > uint64(INT_MAX)) {
        logError("Cannot convert an image of %llu x %llu pixels: too large.",
                 static_cast<unsigned long long>(image.width()),
                 static_cast<unsigned long long>(image.height()));
        return false;
    }
    const impl::PixelView pixels{image.rgba8(), int(image.width()), int(image.height()), 4,
                                 impl::PixelType::UInt8};
    // The same view serves as source and destination, so the image is converted in place.
    return impl::convertPixels(pixels, pixels, from, to);
}

// An empty space is read as "sRGB" by transform.
bool ColorConfig::colorSpaceToLinear(Image image, String space) {
    return transform(image, space, "linear");
}

bool ColorConfig::linearToColorSpace(Image image, String space) {
    return transform(image, "linear", space);
}

}  // namespace qm::vessa_sdk
