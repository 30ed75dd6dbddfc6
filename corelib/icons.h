#pragma once

#include "corelib/export.h"
#include "corelib/string.h"
#include "corelib/string_vector.h"

// The user-interface icons the library carries, as complete SVG 1.1 documents. Rendering them is
// the host's business.
namespace qm::icons {

// The icon of that exact name; a grey question mark for any other name, the empty one included.
QM_API String svgIcon(const String& name);

// The names of the icons, in ascending byte order; a new list on every call.
QM_API StringVector svgIconNames();

// The question mark given to nodes without an icon of their own.
String defaultNodeSvgIcon();

}  // namespace qm::icons
