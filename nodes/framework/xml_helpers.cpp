#include "nodes/framework/xml_helpers.h"

#include <tinyxml2.h>

#include <string>

#include "corelib/string_vector.h"

namespace qm::vessa_sdk::nodes {

namespace {

// The cleaned text of the element as a String, parsed into `out`.
template <class Number>
bool parseElement(const tinyxml2::XMLElement* element, Number& out) {
    String text;
    return xmlElementText(element, text) && String::parse(text, out);
}

}  // namespace

const tinyxml2::XMLElement* findXmlElement(const tinyxml2::XMLNode* start, String path) {
    if (!start) return nullptr;
    const tinyxml2::XMLElement* found = nullptr;
    const tinyxml2::XMLNode* current = start;
    for (const String& part : path.split('.', true)) {
        found = current->FirstChildElement(part.buf());
        if (!found) return nullptr;
        current = found;
    }
    return found ? found : start->ToElement();
}

bool xmlElementText(const tinyxml2::XMLElement* element, String& text) {
    const tinyxml2::XMLNode* child = element ? element->FirstChild() : nullptr;
    const char* value = child ? child->Value() : nullptr;
    if (!value) return false;
    std::string mapped;
    for (const char* c = value; *c; ++c) mapped += *c == '\t' ? ' ' : *c == '\r' ? '\n' : *c;
    // "\n\n" becomes "\n" in one left-to-right pass: of three line feeds, two stay.
    std::string cleaned;
    for (size_t i = 0; i < mapped.size(); ++i) {
        cleaned += mapped[i];
        if (mapped[i] == '\n' && i + 1 < mapped.size() && mapped[i + 1] == '\n') ++i;
    }
    text = String(cleaned.c_str(), cleaned.size()).trim();
    return true;
}

bool xmlElementDouble(const tinyxml2::XMLElement* element, double* out) {
    return out && parseElement(element, *out);
}

bool xmlElementUInt(const tinyxml2::XMLElement* element, uint64& out) {
    return parseElement(element, out);
}

bool readXmlDouble(const tinyxml2::XMLNode* start, String path, double* out) {
    return xmlElementDouble(findXmlElement(start, path), out);
}

}  // namespace qm::vessa_sdk::nodes
