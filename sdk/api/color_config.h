#pragma once

#include "corelib/export.h"
#include "corelib/math_colors.h"
#include "corelib/string.h"
#include "corelib/string_vector.h"
#include "sdk/api/image.h"

namespace qm::vessa_sdk {

// The process-wide colour management: which configuration is in force, the colour-space names it
// offers, and conversions of single colours and host images between named spaces. Names are
// compared ignoring case. Any thread may call these; applying a configuration waits for the
// conversions that read the old one.
class QM_API ColorConfig {
public:
    ColorConfig() = default;
    ColorConfig(const ColorConfig&) = default;
    ColorConfig(ColorConfig&&) = default;
    ColorConfig& operator=(const ColorConfig&) { return *this; }
    ColorConfig& operator=(ColorConfig&&) { return *this; }

    // "linear", "sRGB", "Rec709", then the configuration's other spaces in its order.
    static StringVector colorSpaces();
    // The listed name equal to `name` trimmed, ignoring case; empty when none is.
    static String findColorSpace(String name);
    // The colour space a file name or text names; with `fallback`, failing that, "sRGB" for 8-bit
    // image extensions and "linear" for the rest; otherwise empty.
    static String parseColorSpace(String text, bool fallback);
    // Finds a configuration from `spec` (a file, an environment variable's name, empty), the user
    // folder's "ocio.txt" or the OCIO variable, applies it (the library's own when none is found)
    // and returns a message saying which for the caller to show.
    static String loadOcioConfig(String spec);

    // Alpha passes unchanged; a pair that nothing converts returns the colour unchanged.
    static math::RgbaT<double> transform(math::RgbaT<double> color, String from, String to);
    static math::RgbaT<double> colorSpaceToLinear(math::RgbaT<double> color, String space);
    static math::RgbaT<double> linearToColorSpace(math::RgbaT<double> color, String space);

    // Converts the image's 8-bit pixels in place (an empty name means "sRGB"); the float pixels
    // are not touched. False for an image that is not valid or a pair that nothing converts.
    static bool transform(Image image, String from, String to);
    static bool colorSpaceToLinear(Image image, String space);
    static bool linearToColorSpace(Image image, String space);
};

}  // namespace qm::vessa_sdk
