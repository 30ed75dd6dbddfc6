#pragma once

#include <shared_mutex>

#include "core/vector2d.h"
#include "corelib/math_colors.h"
#include "corelib/string.h"
#include "sdk/colour/image_io.h"

// The colour processors of the library and the process-wide colour configuration they come
// from. Internal: the engine, the image code and the nodes include it; hosts never see it.
namespace qm::vessa_sdk {

// A processor from `from` to `to` (names compared ignoring case), or null when none can be made.
// The four conversions between "linear" and "sRGB" or "Rec709" are built in and never touch the
// configuration; every other pair comes from the shared configuration, read under the
// configuration lock (and none when the image module cannot be loaded).
impl::ColorProcessorHandle colorProcessorFor(const String& from, const String& to,
                                             const String& contextKey, const String& contextValue);

namespace impl {

// The shared configuration lives in the image module (imageIo()), which applies the library's own
// configuration file when it loads. Read it only while holding colorConfigLock() shared;
// resetColorConfig holds it exclusively.
std::shared_mutex& colorConfigLock();
// Replaces the shared configuration; the empty path and "ocio://..." names stand for the
// library's own configuration. Refills the colour-space list.
void resetColorConfig(const String& path);
// Where the library's own configuration file lies, beside the library, whether or not it is
// there.
String builtInColorConfigPath();
// Sets OpenColorIO's logging to none, once per process.
void silenceOcioLogging();
// The listed space of which `alias` (compared ignoring case) is another name in the shared
// configuration, or empty.
String colorSpaceOfAlias(const String& alias);
// Logs that nothing converts from `from` to `to`, naming each of the two that is neither a
// listed space nor an alias of one.
void logCannotConvert(const String& from, const String& to);

// Converts `source` from `from` to `to` into `destination` (which may be the source) through the
// image module. False when the module cannot be loaded; false with an error line when no
// processor converts the pair or the conversion fails.
bool convertPixels(const PixelView& source, const PixelView& destination, const String& from,
                   const String& to);

// Engine images from "linear" to `space` (empty = "sRGB"). False, without a message, for empty
// or unequal sizes or sizes beyond the image library's int; false with an error line when no
// processor converts to `space`.
bool linearToColorSpaceInto(const vessa::Vector2d<math::RgbT<float>>& source,
                            vessa::Vector2d<math::RgbaT<unsigned char>>& destination,
                            const String& space);
bool linearToColorSpaceInPlace(vessa::Vector2d<math::RgbaT<float>>& image, const String& space);
bool linearToColorSpaceCopy(const vessa::Vector2d<math::RgbT<float>>& source,
                            vessa::Vector2d<math::RgbT<float>>& destination, const String& space);

}  // namespace impl
}  // namespace qm::vessa_sdk
