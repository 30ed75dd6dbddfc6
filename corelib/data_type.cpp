/*
 * Answers questions about element types from a table generated from QM_DATA_TYPES. The same list
 * produces the enumerators, so a code is the index of its row. The public functions each return
 * one column of the row that info() picks.
 */
#include "corelib/data_type.h"

namespace qm {

namespace {

struct TypeInfo {
    const char* name;
    uint64 size;
    uint64 componentSize;
    DataType componentType;
};

constexpr TypeInfo kTypes[] = {
#define QM_DATA_TYPE_ROW(name, size, componentSize, componentType) \
    {#name, size, componentSize, DataType::componentType},
    QM_DATA_TYPES(QM_DATA_TYPE_ROW)
#undef QM_DATA_TYPE_ROW
};
static_assert(sizeof(kTypes) / sizeof(kTypes[0]) == kDataTypeCount);

constexpr TypeInfo kUnknown = {"<unknown>", 0, 0, DataType::Null};

// Any code a caller can hold, negative ones included, maps to a row.
const TypeInfo& info(DataType type) {
    // As unsigned, -1 becomes 4294967295, so a single comparison rejects negative codes as well as
    // those from 60 up.
    const auto code = static_cast<uint32>(type);
    return code < static_cast<uint32>(kDataTypeCount) ? kTypes[code] : kUnknown;
}

}  // namespace

uint64 typeSize(DataType type) {
    return info(type).size;
}

uint64 typeElemSize(DataType type) {
    return info(type).componentSize;
}

const char* typeName(DataType type) {
    return info(type).name;
}

DataType typeElemType(DataType type) {
    return info(type).componentType;
}

}  // namespace qm
