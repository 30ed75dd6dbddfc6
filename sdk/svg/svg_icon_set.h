#pragma once

#include <span>

#include "corelib/ds_vector.h"
#include "corelib/embedded_blob.h"
#include "sdk/svg/svg_icons.h"

// The library's own icons: the SVG documents of sdk/svg/icons, embedded by the build as one blob.
namespace qm::vessa_sdk::impl {

// Every icon file's bytes (byte-order mark included), one after the other, inflated on the first
// call and kept for the process.
const ds::Vector<unsigned char>& svgIconSet();

// Each icon file's name ("areaLight.svg") and place in svgIconSet(), in file-name order.
std::span<const EmbeddedFile> svgIconSetFiles();

// The icon set as it goes into the icon table.
SvgIconSet builtInSvgIcons();

}  // namespace qm::vessa_sdk::impl
