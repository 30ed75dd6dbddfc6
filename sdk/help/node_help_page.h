#pragma once

#include "corelib/hash_map.h"
#include "corelib/string.h"
#include "corelib/string_vector.h"
#include "sdk/api/handle_vectors.h"
#include "sdk/api/node_handle.h"

// The pieces of the help page around the sections, its artwork and its icons.
namespace qm::vessa_sdk::impl {

String htmlHelpStyle();
// The doctype, the head with the title and the style sheet, and the opening of the body.
String htmlHelpDocumentStart(const String& title);
// The header bar with the logo and the product version.
String htmlHelpHeader();
// The side-bar index of the types of each listed category that has any, linking to their
// sections.
String htmlHelpJumpTo(const StringVector& categories,
                      const ds::HashMap<String, vessa_sdk::NodeVector>& nodesByCategory);
String htmlHelpFooter();

// ---- Artwork, as complete SVG documents ----
String htmlHelpLogoSymbol();
String htmlHelpMissingIconSymbol();

// ---- Icons ----
// The SVG document as an image, in which no script runs.
String htmlSvgImage(const String& svg);
// The type's icon for its section: its own, one beside its library file, or the missing-icon
// glyph, with ids made unique to the type.
String htmlHelpIcon(const vessa_sdk::Node& node);

}  // namespace qm::vessa_sdk::impl
