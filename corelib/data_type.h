#pragma once

#include "corelib/export.h"
#include "corelib/types.h"

namespace qm {

// Every element type, in code order: name, element size in bytes, component size in bytes,
// component type. A compound element has the layout of the math value of the same name.
// Null is a pointer-sized empty element without components.
#define QM_DATA_TYPES(X)     \
    X(Null, 8, 0, Null)      \
    X(Bool, 1, 1, Bool)      \
    X(Char, 1, 1, Char)      \
    X(Byte, 1, 1, Byte)      \
    X(Int16, 2, 2, Int16)    \
    X(Int32, 4, 4, Int32)    \
    X(Int64, 8, 8, Int64)    \
    X(UInt16, 2, 2, UInt16)  \
    X(UInt32, 4, 4, UInt32)  \
    X(UInt64, 8, 8, UInt64)  \
    X(Float, 4, 4, Float)    \
    X(Double, 8, 8, Double)  \
    X(Ptr, 8, 8, Ptr)        \
    X(Vec2f, 8, 4, Float)    \
    X(Vec2d, 16, 8, Double)  \
    X(Vec2i, 8, 4, Int32)    \
    X(Vec2u, 8, 4, UInt32)   \
    X(Vec3f, 12, 4, Float)   \
    X(Vec3d, 24, 8, Double)  \
    X(Vec3i, 12, 4, Int32)   \
    X(Vec3u, 12, 4, UInt32)  \
    X(Vec4f, 16, 4, Float)   \
    X(Vec4d, 32, 8, Double)  \
    X(Vec4i, 16, 4, Int32)   \
    X(Vec4u, 16, 4, UInt32)  \
    X(Pos2f, 8, 4, Float)    \
    X(Pos2d, 16, 8, Double)  \
    X(Pos2i, 8, 4, Int32)    \
    X(Pos3f, 12, 4, Float)   \
    X(Pos3d, 24, 8, Double)  \
    X(Pos3i, 12, 4, Int32)   \
    X(Quatf, 16, 4, Float)   \
    X(Quatd, 32, 8, Double)  \
    X(Rgbf, 12, 4, Float)    \
    X(Rgbd, 24, 8, Double)   \
    X(Rgb8, 3, 1, Byte)      \
    X(Rgbaf, 16, 4, Float)   \
    X(Rgbad, 32, 8, Double)  \
    X(Rgba8, 4, 1, Byte)     \
    X(Mat3f, 36, 4, Float)   \
    X(Mat3d, 72, 8, Double)  \
    X(Mat3i, 36, 4, Int32)   \
    X(Mat4f, 64, 4, Float)   \
    X(Mat4d, 128, 8, Double) \
    X(Mat4i, 64, 4, Int32)   \
    X(Xformf, 40, 4, Float)  \
    X(Xformd, 80, 8, Double) \
    X(Xformi, 40, 4, Int32)  \
    X(Aabbf, 24, 4, Float)   \
    X(Aabbd, 48, 8, Double)  \
    X(Aabbi, 24, 4, Int32)   \
    X(Obbf, 76, 4, Float)    \
    X(Obbd, 152, 8, Double)  \
    X(Obbi, 76, 4, Int32)    \
    X(Hsvf, 12, 4, Float)    \
    X(Hsvd, 24, 8, Double)   \
    X(Hslf, 12, 4, Float)    \
    X(Hsld, 24, 8, Double)   \
    X(Argb8, 4, 1, Byte)     \
    X(ColorRef, 4, 1, Byte)

// Element type of a typed buffer. Codes 60 and above are not element types: both their sizes
// are 0 and their name is "<unknown>".
enum class DataType : int32 {
#define QM_DATA_TYPE_ENUMERATOR(name, size, componentSize, componentType) name,
    QM_DATA_TYPES(QM_DATA_TYPE_ENUMERATOR)
#undef QM_DATA_TYPE_ENUMERATOR
};

inline constexpr int32 kDataTypeCount = static_cast<int32>(DataType::ColorRef) + 1;
static_assert(kDataTypeCount == 60);

// Bytes of one element; 0 for codes outside the enumeration.
QM_API uint64 typeSize(DataType type);
// Bytes of one scalar component; 0 for Null and for codes outside the enumeration.
QM_API uint64 typeElemSize(DataType type);
// The enumerator's name ("Vec3f"); "<unknown>" for codes outside the enumeration.
QM_API const char* typeName(DataType type);
// The type of one component: scalar types are their own, Byte for the 8-bit colours, Float,
// Double, Int32 or UInt32 for the others; Null for codes outside the enumeration.
QM_API DataType typeElemType(DataType type);

}  // namespace qm
