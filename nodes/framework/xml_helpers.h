#pragma once

#include "corelib/string.h"
#include "corelib/types.h"

namespace tinyxml2 {
class XMLElement;
class XMLNode;
}  // namespace tinyxml2

// Lookups in XML documents of optical constants and tables. None of them logs: a missing element
// or text gives null or false.
namespace qm::vessa_sdk::nodes {

// The element reached from `start` through the first child element of each name of the dotted
// path (empty parts skipped); null when one is missing or `start` is null.
const tinyxml2::XMLElement* findXmlElement(const tinyxml2::XMLNode* start, String path);

// The text of the element's first child, cleaned: tabs read as blanks, carriage returns as line
// feeds, blank lines collapsed ("\n\n" to "\n" in one pass) and the ends trimmed. False for a null
// element or one without a child.
bool xmlElementText(const tinyxml2::XMLElement* element, String& text);

// The element's cleaned text as a number; false when there is none or it is no number.
bool xmlElementDouble(const tinyxml2::XMLElement* element, double* out);
bool xmlElementUInt(const tinyxml2::XMLElement* element, uint64& out);

// The number in the element at the dotted path from `start`.
bool readXmlDouble(const tinyxml2::XMLNode* start, String path, double* out);

}  // namespace qm::vessa_sdk::nodes
