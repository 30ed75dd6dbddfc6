#pragma once

#include "corelib/string.h"
#include "sdk/api/interfaces/forward_types.h"

// The HTML help of node types: one section per type, and the pieces of the page the scene joins
// around the sections (node_help_page.h). Every text from definitions is escaped and every icon
// is embedded as an image, so a definition file cannot put markup or script into the page.
namespace qm::vessa_sdk::impl {

// "&", "<", ">", tab and double quote as entities.
String htmlEscape(const String& text);

// The section of the node's type (the node is normally the type's definition); with
// `standalone`, a complete page of it.
String nodeHtmlHelp(interfaces::INode* node, bool standalone);

}  // namespace qm::vessa_sdk::impl
