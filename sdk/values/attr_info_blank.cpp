#include <array>

#include "sdk/api/interfaces/typed_value_choice.h"
#include "sdk/values/attr_info.h"

// The defaults a description keeps for a value, and the blank descriptions that every new input
// of a kind shares until it is described further.
namespace qm::vessa_sdk::impl {

void AttrInfo::storeDefault(interfaces::IAttrInfo*& slot, const Value& value) {
    switch (value.tag) {
#define VESSA_SDK_ATTR_INFO_NO_DEFAULT_String ~, 1
#define VESSA_SDK_ATTR_INFO_NO_DEFAULT_Buffer ~, 1
#define VESSA_SDK_ATTR_INFO_STORE_DEFAULT(Word, Type)               \
    VESSA_SDK_WORD_CHOICE(                                          \
        VESSA_SDK_ATTR_INFO_NO_DEFAULT_##Word, case AttrType_##Word \
        : {                                                         \
            Type current;                                           \
            value.get##Word(current);                               \
            own(slot, value.tag)->setDefault##Word(current);        \
            break;                                                  \
        }, )
        VESSA_SDK_TYPED_VALUES(VESSA_SDK_ATTR_INFO_STORE_DEFAULT)
#undef VESSA_SDK_ATTR_INFO_STORE_DEFAULT
#undef VESSA_SDK_ATTR_INFO_NO_DEFAULT_String
#undef VESSA_SDK_ATTR_INFO_NO_DEFAULT_Buffer
        default:
            break;
    }
}

interfaces::IAttrInfo* AttrInfo::blank(AttrType kind) {
    // Made on first use and never released: inputs of every scene hold them.
    static const std::array<interfaces::IAttrInfo*, kAttrTypeCount> kBlanks = [] {
        std::array<interfaces::IAttrInfo*, kAttrTypeCount> blanks{};
        for (int32 k = 0; k < kAttrTypeCount; ++k) {
            storeDefault(blanks[k], Value(AttrType(k)));
            if (blanks[k]) static_cast<AttrInfo*>(blanks[k])->makeLifelong();
        }
        return blanks;
    }();
    return kind >= 0 && kind < kAttrTypeCount ? kBlanks[kind] : nullptr;
}

}  // namespace qm::vessa_sdk::impl
