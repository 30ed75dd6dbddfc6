#include "nodes/framework/xml_helpers.h"

#include <tinyxml2.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "corelib/string_vector.h"

namespace qm::vessa_sdk::nodes {

namespace {

// 1 in the lowest bit of every byte of `word` that equals `byte`, 0 elsewhere (the sums cannot
// carry from one byte into the next).
uint64 byteMask(uint64 word, char byte) {
    constexpr uint64 kLow7 = 0x7F7F7F7F7F7F7F7Full;
    const uint64 x = word ^ (0x0101010101010101ull * uint8(byte));
    return (~(((x & kLow7) + kLow7) | x) >> 7) & 0x0101010101010101ull;
}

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
    size_t length = 0, lineFeeds = 0, i = 0;
    for (;;) {
        // Eight bytes at a time while they hold no line end: only their tabs change.
        for (; i + 8 <= raw.size(); i += 8) {
            uint64 word = 0;
            std::memcpy(&word, raw.data() + i, 8);
            if ((byteMask(word, '\r') | byteMask(word, '\n')) != 0) break;
            word ^= byteMask(word, '\t') * uint64(' ' ^ '\t');
            std::memcpy(cleaned.data() + length, &word, 8);
            length += 8;
            lineFeeds = 0;
        }
        if (i == raw.size()) break;
        // A byte at a time where a line ends, and at the end of the text.
        const size_t stop = std::min(raw.size(), i + 8);
        for (; i < stop; ++i) {
            const char c = raw[i];
            const char mapped = c == '\t' ? ' ' : c == '\r' ? '\n' : c;
            lineFeeds = mapped == '\n' ? lineFeeds + 1 : 0;
            if (lineFeeds % 2 == 0 && lineFeeds > 0) continue;
            cleaned[length++] = mapped;
        }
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
