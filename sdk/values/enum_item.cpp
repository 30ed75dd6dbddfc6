#include "sdk/values/enum_item.h"

#include "corelib/os/locale.h"

namespace qm::vessa_sdk::impl {

EnumItem::EnumItem() {
    incRef();
}

EnumItem::EnumItem(int64 index, int64 intValue, double realValue, const String& strValue)
    : m_index(index), m_intValue(intValue), m_realValue(realValue), m_strValue(strValue) {
    incRef();
}

// Labels are often the value's own identifier ("thresholdValue"); sentence casing makes words
// of it.
String EnumItem::label(const String& lang) const {
    return os::localizedItem(m_labels, lang).sentenceCased(true);
}

String EnumItem::help(const String& lang) const {
    return os::localizedItem(m_helps, lang);
}

}  // namespace qm::vessa_sdk::impl
