#pragma once

#include "corelib/math_colors.h"
#include "corelib/math_vectors.h"
#include "corelib/string.h"

// Small image files of the library's own pixels: debug and auxiliary images. The file type
// follows the path's extension. False, with an error line naming the path, when the file cannot
// be written or the size is empty or beyond the image library's int sides.
namespace qm::vessa {

bool saveImageRgb8(const String& path, const math::Rgb8* pixels, math::Vec2u size);
bool saveImageRgba8(const String& path, const math::Rgba8* pixels, math::Vec2u size);
// With an empty colour space the pixels are written as three float channels; otherwise they are
// converted from "linear" into that space and written as opaque 8-bit RGBA (false, writing
// nothing, when nothing converts into it).
bool saveImageRgbFloat(const String& path, const math::Rgbf* pixels, math::Vec2u size,
                       const String& colorSpace);

}  // namespace qm::vessa
