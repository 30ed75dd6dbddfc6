#pragma once

#include "corelib/data_type.h"
#include "corelib/export.h"
#include "corelib/types.h"

// Every value kind, in code order. The codes are part of the public interface: scene files and
// node libraries store them.
#define VESSA_SDK_ATTR_TYPES(X) \
    X(Null)                     \
    X(Bool)                     \
    X(Int)                      \
    X(UInt)                     \
    X(Real)                     \
    X(Vec2)                     \
    X(Vec3)                     \
    X(Vec4)                     \
    X(Pos2)                     \
    X(Pos3)                     \
    X(Quat)                     \
    X(Rgba)                     \
    X(Mat3)                     \
    X(Mat4)                     \
    X(String)                   \
    X(Node)                     \
    X(Buffer)                   \
    X(Array)                    \
    X(Object)

namespace qm::vessa_sdk {

// The kind of value an input, an output or an attribute description carries.
enum AttrType : int32 {
#define VESSA_SDK_ATTR_TYPE_ENUMERATOR(name) AttrType_##name,
    VESSA_SDK_ATTR_TYPES(VESSA_SDK_ATTR_TYPE_ENUMERATOR)
#undef VESSA_SDK_ATTR_TYPE_ENUMERATOR
};

inline constexpr int32 kAttrTypeCount = AttrType_Object + 1;
static_assert(sizeof(AttrType) == 4 && kAttrTypeCount == 19);

// The printed name of a kind ("Vec3"); "<unknown>" for codes outside the enumeration. Every
// message, file and handle prints kinds through this one table.
QM_API const char* attrTypeName(AttrType type);
// The printed name of a buffer element type ("Vec3f"); "<unknown>" outside the enumeration.
QM_API const char* dataTypeName(DataType type);

}  // namespace qm::vessa_sdk
