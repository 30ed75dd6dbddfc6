#pragma once

#include <span>

#include "corelib/ds_vector.h"
#include "corelib/embedded_blob.h"
#include "corelib/string.h"
#include "corelib/string_vector.h"

// The SVG icons the SDK carries inside itself, found by name beside the core library's icons.
namespace qm::vessa_sdk::impl {

// An icon set as it goes into the SDK icon table: the accessor of its bytes (every icon's SVG
// document one after the other, inflated on the first call and kept for the process) and each
// icon's file ("areaLight.svg") and place in those bytes.
struct SvgIconSet {
    const ds::Vector<unsigned char>& (*bytes)() = nullptr;
    std::span<const EmbeddedFile> files;
};

// Fills the SDK icon table from the set, once per process (the library's own set registers
// itself while the library loads; the table is filled on the first lookup): each file under its
// name with "_svg" for ".svg"
// ("areaLight_svg"); a later file replaces an earlier one of the same name. False, with a log
// line, when the table is already filled.
bool registerSvgIcons(const SvgIconSet& set);

// The SVG text of the icon of that name, empty when neither the core set nor the SDK table has
// it. Letter case and a trailing "_svg" do not matter: every spelling of a name gives one icon,
// and the core library's icon wins over an SDK icon of its name.
String findSvg(const String& name);

// The SDK icon names without "_svg", sorted, without those the core icons take, then the core
// icon names: every name findSvg knows, once; a new list every call.
StringVector svgIconNames();

}  // namespace qm::vessa_sdk::impl
