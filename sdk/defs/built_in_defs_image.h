// The definition image the library embeds (defs_image.h), made at build time from the embedded
// built-in text.
#pragma once

#include <span>

#include "sdk/defs/defs_image.h"

namespace qm::vessa_sdk::impl {

// The embedded image's bytes, copied out on the first call and kept for the process.
std::span<const unsigned char> builtInDefsImage();
// The embedded text an image must have been made from.
DefsImageSource builtInDefsSource();
// The built-in library's record from the embedded image, read once per process; null when the
// image cannot be read (the record is then read from the text).
const LibRecord* builtInLibRecord();

}  // namespace qm::vessa_sdk::impl
