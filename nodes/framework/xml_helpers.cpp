#include "nodes/framework/xml_helpers.h"

#include <tinyxml2.h>

#include <string>
#include <string_view>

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
    const std::string_view raw(value);
    // One pass, as grids of many thousand values come through here. "\n\n" becomes "\n" left
    // to right: of a run of line feeds, every other one stays (two of three).
    std::string cleaned(raw.size(), '\0');
    size_t length = 0, lineFeeds = 0;
    for (const char c : raw) {
        const char mapped = c == '\t' ? ' ' : c == '\r' ? '\n' : c;
        lineFeeds = mapped == '\n' ? lineFeeds + 1 : 0;
        if (lineFeeds % 2 == 0 && lineFeeds > 0) continue;
        cleaned[length++] = mapped;
    }
    cleaned.resize(length);
    // Tabs and carriage returns are gone: blanks and line feeds are all there is to trim.
    const size_t first = cleaned.find_first_not_of(" \n");
    const size_t last = cleaned.find_last_not_of(" \n");
    text = first == std::string::npos ? String() : String(cleaned.data() + first, last - first + 1);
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
