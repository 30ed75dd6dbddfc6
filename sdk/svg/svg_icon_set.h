#pragma once

#include <span>

#include "corelib/ds_vector.h"
#include "sdk/svg/svg_icons.h"

// The library's own icons: one SVG document per file of sdk/icons, embedded by the build.
namespace qm::vessa_sdk::impl {

// One accessor per icon, areaLight_svg() and so on: the icon's SVG bytes (byte-order mark
// included), inflated on the first call and kept for the process.
#define VESSA_SDK_SVG_ICON(name) const ds::Vector<unsigned char>& name##_svg();
#include "embedded/svg_icon_list.inc"
#undef VESSA_SDK_SVG_ICON

// The icon set as it goes into the icon table: each icon's name with "_svg", and its accessor.
std::span<const SvgIconEntry> builtInSvgIcons();

}  // namespace qm::vessa_sdk::impl
