/*
 * Forwards each EnumItem read to the object behind the handle; without one, the index and both
 * numbers read as -1, validity as false, and the texts as empty strings.
 */
#include "sdk/api/enum_item_handle.h"

namespace qm::vessa_sdk {

int64 EnumItem::index() const {
    return m_impl ? m_impl->index() : -1;
}

bool EnumItem::isValid() const {
    return m_impl && m_impl->isValid();
}

int64 EnumItem::intValue() const {
    return m_impl ? m_impl->intValue() : -1;
}

double EnumItem::realValue() const {
    return m_impl ? m_impl->realValue() : -1.0;
}

String EnumItem::strValue() const {
    return m_impl ? m_impl->strValue() : String();
}

String EnumItem::label(String lang) const {
    return m_impl ? m_impl->label(lang) : String();
}

String EnumItem::help(String lang) const {
    return m_impl ? m_impl->help(lang) : String();
}

}  // namespace qm::vessa_sdk
