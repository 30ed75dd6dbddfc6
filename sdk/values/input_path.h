#pragma once

#include "corelib/ds_vector.h"
#include "corelib/string.h"
#include "corelib/types.h"

namespace qm::vessa_sdk::impl {

// An input named in text, "node.input[3].member", split into its elements in text order. Only
// the split: finding the node and the input is left to the scene and the node.
class InputPath {
public:
    // What follows an element in the text, so a walker knows what to create or look up next.
    enum Code : int32 {
        kNone = 0,       // a vacated slot
        kFirst = 1,      // the leading name, followed by "." or "["
        kLast = 2,       // the last element, or an index not followed by "."
        kMember = 3,     // followed by "." (a later name, or an index)
        kIndexNext = 4,  // a later name followed by "["
    };
    // Index of an element: kName for a name, else the number between the brackets.
    static constexpr int64 kName = -1;
    static constexpr int64 kAppend = -2;  // "[*]": a new element, appended
    // The bracketed text is no number from 0 to int64's largest (logged); like "[*]", it stands
    // for the position one past the last element.
    static constexpr int64 kBadIndex = -3;

    struct Element {
        String name;  // a name, or the bracketed text with its brackets: "[3]", "[*]"
        int32 code = kNone;
        int64 index = kName;
    };

    // Never fails: an unreadable index is logged and stored as kBadIndex.
    static InputPath parse(const String& text);

    uint64 count() const { return m_elements.size(); }
    // `i` below count().
    const Element& operator[](uint64 i) const { return m_elements[i]; }
    bool isLast(uint64 i) const { return i + 1 == count(); }
    // Removes element i and returns it; the later ones move down. An `i` past the end removes
    // nothing and returns an empty element.
    Element extract(uint64 i);

private:
    ds::Vector<Element> m_elements;
};

}  // namespace qm::vessa_sdk::impl
