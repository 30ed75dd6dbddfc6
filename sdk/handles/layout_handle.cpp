/*
 * Forwards each Layout call to the held object and gives a neutral answer when the handle is an
 * orphan. Children come back wrapped in handles of their own, so callers can walk the tree without
 * testing for null at each step.
 */
#include "sdk/api/layout_handle.h"

namespace qm::vessa_sdk {

LayoutType Layout::type() const {
    return m_impl ? m_impl->type() : LayoutType_Invalid;
}

String Layout::name() const {
    return m_impl ? m_impl->name() : String();
}

String Layout::path() const {
    return m_impl ? m_impl->path() : String();
}

String Layout::label(String lang) const {
    return m_impl ? m_impl->label(lang) : String();
}

// An orphan group shows open.
bool Layout::expand() const {
    return !m_impl || m_impl->expand();
}

AttrType Layout::attrType() const {
    return m_impl ? m_impl->attrType() : AttrType_Null;
}

AttrType Layout::arrayType() const {
    return m_impl ? m_impl->arrayType() : AttrType_Null;
}

uint64 Layout::layoutCount() const {
    return m_impl ? m_impl->layoutCount() : 0;
}

Layout Layout::layout(uint64 index) const {
    return m_impl ? Layout(m_impl->layout(index)) : Layout();
}

// The count is asked again before every step: a child may be added or removed meanwhile.
LayoutVector Layout::layouts() const {
    LayoutVector children;
    // The null test is part of the loop condition, so an orphan makes no call and returns an empty
    // list.
    for (uint64 i = 0; m_impl && i < m_impl->layoutCount(); ++i)
        children.push_back(Layout(m_impl->layout(i)));
    return children;
}

// An orphan is not reported as invalid, even though its type() is LayoutType_Invalid; callers need
// isNull() to recognise one.
bool Layout::isInvalid() const {
    return m_impl && m_impl->isInvalid();
}

bool Layout::isLayout() const {
    return m_impl && m_impl->isLayout();
}

bool Layout::isHeader() const {
    return m_impl && m_impl->isHeader();
}

bool Layout::isInput() const {
    return m_impl && m_impl->isInput();
}

bool Layout::isObject() const {
    return m_impl && m_impl->isObject();
}

bool Layout::isObjectArray() const {
    return m_impl && m_impl->isObjectArray();
}

bool Layout::isSeparator() const {
    return m_impl && m_impl->isSeparator();
}

}  // namespace qm::vessa_sdk
