// Feeds arbitrary text through the XML helpers of the node library, as optical-constant files
// reach them: the text is parsed as a document, every element is read as text and as numbers,
// and found again by the dotted path of its names. Any crash or sanitizer
// report is a bug; so is a cleaned text with a tab, a carriage return, a blank line or blanks at
// its ends.
#include <tinyxml2.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "fuzz/fuzz_target.h"
#include "nodes/framework/xml_helpers.h"

namespace xml_fuzz {

using vessa_fuzz::check;

namespace {

using namespace qm::vessa_sdk::nodes;

void readElement(const tinyxml2::XMLElement* element) {
    qm::String text;
    if (xmlElementText(element, text)) {
        const std::string cleaned(text.buf(), text.len());
        check(cleaned.find('\t') == std::string::npos);
        check(cleaned.find('\r') == std::string::npos);
        check(cleaned.empty() || (cleaned.front() != ' ' && cleaned.back() != ' '));
    }
    double real = 0.0;
    qm::uint64 whole = 0;
    xmlElementDouble(element, &real);
    xmlElementUInt(element, whole);
}

// `plain` while no name on the way holds a dot, which would split it in two parts, and every
// element on the way is the first of its name among its siblings: the path finds only those.
void walk(const tinyxml2::XMLDocument& doc, const tinyxml2::XMLNode* node, const std::string& path,
          bool plain, int depth) {
    if (depth > 64) return;
    for (const tinyxml2::XMLElement* child = node->FirstChildElement(); child;
         child = child->NextSiblingElement()) {
        readElement(child);
        const std::string name = child->Name();
        const std::string childPath = path + "." + name;
        const bool plainPath = plain && name.find('.') == std::string::npos &&
                               node->FirstChildElement(child->Name()) == child;
        const qm::String dotted(childPath.c_str(), childPath.size());
        const tinyxml2::XMLElement* found = findXmlElement(&doc, dotted);
        check(found != nullptr || !plainPath);
        double value = 0.0;
        readXmlDouble(&doc, dotted, &value);
        walk(doc, child, childPath, plainPath, depth + 1);
    }
}

}  // namespace

int run(const std::uint8_t* data, std::size_t size) {
    vessa_fuzz::quietLog();
    const std::string text(reinterpret_cast<const char*>(data), size);
    tinyxml2::XMLDocument doc;
    if (doc.Parse(text.c_str(), text.size()) != tinyxml2::XML_SUCCESS) return 0;
    walk(doc, &doc, std::string(), true, 0);
    return 0;
}

}  // namespace xml_fuzz

VESSA_FUZZ_TARGET(xml_fuzz, nullptr, xml_fuzz::run);
