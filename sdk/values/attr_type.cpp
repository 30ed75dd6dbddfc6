/*
 * Gives printable names for attribute kinds and data types.
 */
#include "sdk/api/attr_type.h"

namespace qm::vessa_sdk {

const char* attrTypeName(AttrType type) {
    static constexpr const char* kNames[] = {
#define VESSA_SDK_ATTR_TYPE_NAME(name) #name,
        VESSA_SDK_ATTR_TYPES(VESSA_SDK_ATTR_TYPE_NAME)
#undef VESSA_SDK_ATTR_TYPE_NAME
    };
    const auto code = static_cast<int32>(type);
    // Checked before indexing, so -1 or 19 gives "<unknown>" rather than a read outside the table.
    return code >= 0 && code < kAttrTypeCount ? kNames[code] : "<unknown>";
}

const char* dataTypeName(DataType type) {
    return typeName(type);
}

}  // namespace qm::vessa_sdk
