#pragma once

#include <span>

#include "corelib/compression.h"
#include "corelib/string.h"
#include "corelib/string_vector.h"
#include "corelib/types.h"

// The SVG icons the SDK carries inside itself, found by name beside the core library's icons.
namespace qm::vessa_sdk::impl {

// The bytes of one icon; they live as long as the process.
struct SvgBytes {
    const unsigned char* data = nullptr;
    uint64 size = 0;
};

using SvgAccessor = SvgBytes (*)();

// One entry of the SDK icon table: the icon name with the suffix "_svg" and its accessor.
struct SvgIconEntry {
    const char* name = nullptr;
    SvgAccessor accessor = nullptr;
};

// The accessor of an icon held as zlib data: inflated on the first call and kept.
template <const unsigned char* Data, uint64 Size>
SvgBytes embeddedSvg() {
    static const ds::Vector<unsigned char> bytes = decompress(Data, Size);
    return {bytes.data(), bytes.size()};
}

// Fills the SDK icon table from its constant list, once per process; later entries replace
// earlier ones of the same name. False, with a log line, when the table is already filled.
bool registerSvgIcons(std::span<const SvgIconEntry> entries);

// The SVG text of the icon of that name, empty when neither the core set nor the SDK table has
// it. Names differing only in letter case find the same SDK icon.
String findSvg(const String& name);

// The SDK icon names without "_svg", sorted, then the core icon names; a new list every call.
StringVector svgIconNames();

}  // namespace qm::vessa_sdk::impl
