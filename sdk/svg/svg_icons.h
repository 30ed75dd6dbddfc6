#pragma once

#include <span>

#include "corelib/ds_vector.h"
#include "corelib/string.h"
#include "corelib/string_vector.h"

// The SVG icons the SDK carries inside itself, found by name beside the core library's icons.
namespace qm::vessa_sdk::impl {

// The accessor of one icon: its SVG bytes, inflated on the first call and kept for the process.
using SvgAccessor = const ds::Vector<unsigned char>& (*)();

// One entry of the SDK icon table: the icon name with the suffix "_svg" and its accessor.
struct SvgIconEntry {
    const char* name = nullptr;
    SvgAccessor accessor = nullptr;
};

// Fills the SDK icon table from its constant list, once per process (the library's own set
// registers itself while the library loads); later entries replace earlier ones of the same
// name. False, with a log line, when the table is already filled.
bool registerSvgIcons(std::span<const SvgIconEntry> entries);

// The SVG text of the icon of that name, empty when neither the core set nor the SDK table has
// it. Names differing only in letter case find the same SDK icon.
String findSvg(const String& name);

// The SDK icon names without "_svg", sorted, then the core icon names; a new list every call.
StringVector svgIconNames();

}  // namespace qm::vessa_sdk::impl
