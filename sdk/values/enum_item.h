#pragma once

#include "corelib/hash_map.h"
#include "corelib/ref_counted.h"
#include "corelib/string.h"
#include "corelib/types.h"
#include "sdk/api/interfaces/i_enum_item.h"

namespace qm::vessa_sdk::impl {

using TextsByLanguage = ds::HashMap<String, String>;

// One choice of an enumerated input. Born with one reference, which the attribute description
// that appends it keeps; its values never change afterwards.
class EnumItem : public RefCounted, public interfaces::IEnumItem {
public:
    // A fresh item that belongs to no description: index, integer and real value -1.
    EnumItem();
    EnumItem(int64 index, int64 intValue, double realValue, const String& strValue);

    void incRef() override { RefCounted::incRef(); }
    void decRef() override { RefCounted::decRef(); }

    int64 index() const override { return m_index; }
    bool isValid() const override { return m_index >= 0; }
    int64 intValue() const override { return m_intValue; }
    double realValue() const override { return m_realValue; }
    String strValue() const override { return m_strValue; }
    String label(const String& lang) const override;
    String help(const String& lang) const override;

    // The texts by language code, for the enum parser that adds further languages.
    TextsByLanguage& labels() { return m_labels; }
    TextsByLanguage& helps() { return m_helps; }

private:
    ~EnumItem() override = default;

    int64 m_index = -1;
    int64 m_intValue = -1;
    double m_realValue = -1.0;
    String m_strValue;
    TextsByLanguage m_labels;
    TextsByLanguage m_helps;
};

}  // namespace qm::vessa_sdk::impl
