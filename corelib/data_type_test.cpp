/*
 * Compares the element type queries with a second, hand-typed table, so that a change to the
 * generated one cannot pass unnoticed. One test walks all rows by numeric code, one pins the
 * values of selected enumerators, and one feeds in codes that belong to no type.
 */
#include "corelib/data_type.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using qm::DataType;

// The element-type table as published, typed out independently of the code's own table.
struct Row {
    // A plain number rather than an enumerator, so a type that moves to another code is caught
    // instead of moving along with the enumeration.
    int code;
    const char* name;
    qm::uint64 size;
    qm::uint64 componentSize;
    DataType componentType;
};

const Row kTable[] = {
    {0, "Null", 8, 0, DataType::Null},       {1, "Bool", 1, 1, DataType::Bool},
    {2, "Char", 1, 1, DataType::Char},       {3, "Byte", 1, 1, DataType::Byte},
    {4, "Int16", 2, 2, DataType::Int16},     {5, "Int32", 4, 4, DataType::Int32},
    {6, "Int64", 8, 8, DataType::Int64},     {7, "UInt16", 2, 2, DataType::UInt16},
    {8, "UInt32", 4, 4, DataType::UInt32},   {9, "UInt64", 8, 8, DataType::UInt64},
    {10, "Float", 4, 4, DataType::Float},    {11, "Double", 8, 8, DataType::Double},
    {12, "Ptr", 8, 8, DataType::Ptr},        {13, "Vec2f", 8, 4, DataType::Float},
    {14, "Vec2d", 16, 8, DataType::Double},  {15, "Vec2i", 8, 4, DataType::Int32},
    {16, "Vec2u", 8, 4, DataType::UInt32},   {17, "Vec3f", 12, 4, DataType::Float},
    {18, "Vec3d", 24, 8, DataType::Double},  {19, "Vec3i", 12, 4, DataType::Int32},
    {20, "Vec3u", 12, 4, DataType::UInt32},  {21, "Vec4f", 16, 4, DataType::Float},
    {22, "Vec4d", 32, 8, DataType::Double},  {23, "Vec4i", 16, 4, DataType::Int32},
    {24, "Vec4u", 16, 4, DataType::UInt32},  {25, "Pos2f", 8, 4, DataType::Float},
    {26, "Pos2d", 16, 8, DataType::Double},  {27, "Pos2i", 8, 4, DataType::Int32},
    {28, "Pos3f", 12, 4, DataType::Float},   {29, "Pos3d", 24, 8, DataType::Double},
    {30, "Pos3i", 12, 4, DataType::Int32},   {31, "Quatf", 16, 4, DataType::Float},
    {32, "Quatd", 32, 8, DataType::Double},  {33, "Rgbf", 12, 4, DataType::Float},
    {34, "Rgbd", 24, 8, DataType::Double},   {35, "Rgb8", 3, 1, DataType::Byte},
    {36, "Rgbaf", 16, 4, DataType::Float},   {37, "Rgbad", 32, 8, DataType::Double},
    {38, "Rgba8", 4, 1, DataType::Byte},     {39, "Mat3f", 36, 4, DataType::Float},
    {40, "Mat3d", 72, 8, DataType::Double},  {41, "Mat3i", 36, 4, DataType::Int32},
    {42, "Mat4f", 64, 4, DataType::Float},   {43, "Mat4d", 128, 8, DataType::Double},
    {44, "Mat4i", 64, 4, DataType::Int32},   {45, "Xformf", 40, 4, DataType::Float},
    {46, "Xformd", 80, 8, DataType::Double}, {47, "Xformi", 40, 4, DataType::Int32},
    {48, "Aabbf", 24, 4, DataType::Float},   {49, "Aabbd", 48, 8, DataType::Double},
    {50, "Aabbi", 24, 4, DataType::Int32},   {51, "Obbf", 76, 4, DataType::Float},
    {52, "Obbd", 152, 8, DataType::Double},  {53, "Obbi", 76, 4, DataType::Int32},
    {54, "Hsvf", 12, 4, DataType::Float},    {55, "Hsvd", 24, 8, DataType::Double},
    {56, "Hslf", 12, 4, DataType::Float},    {57, "Hsld", 24, 8, DataType::Double},
    {58, "Argb8", 4, 1, DataType::Byte},     {59, "ColorRef", 4, 1, DataType::Byte},
};

TEST(DataType, TableOfSixtyElementTypes) {
    // A type added to QM_DATA_TYPES without a row here stops the test at this point.
    ASSERT_EQ(std::size(kTable), static_cast<std::size_t>(qm::kDataTypeCount));
    for (const Row& row : kTable) {
        SCOPED_TRACE(row.name);
        // Starting from the number ties code, name and sizes together: a type inserted before Ptr
        // would make code 12 report another name.
        const auto type = static_cast<DataType>(row.code);
        // Wrapped in std::string so that the characters are compared, not the pointers.
        EXPECT_EQ(std::string(qm::typeName(type)), row.name);
        EXPECT_EQ(qm::typeSize(type), row.size);
        EXPECT_EQ(qm::typeElemSize(type), row.componentSize);
        EXPECT_EQ(qm::typeElemType(type), row.componentType);
        // A component type is a scalar whose own size is the component size.
        if (row.componentSize != 0) {
            // For Vec3f the component is Float, whose size of 4 equals the component size. Null is
            // left out because its own size is 8 while its component size is 0.
            EXPECT_EQ(qm::typeSize(row.componentType), row.componentSize);
        }
    }
}

TEST(DataType, EnumeratorsCarryTheirCodes) {
    // The first and last codes and two in between: an insertion anywhere before the end shifts at
    // least the last one.
    EXPECT_EQ(static_cast<int>(DataType::Null), 0);
    EXPECT_EQ(static_cast<int>(DataType::Ptr), 12);
    EXPECT_EQ(static_cast<int>(DataType::Rgba8), 38);
    EXPECT_EQ(static_cast<int>(DataType::ColorRef), 59);
    EXPECT_EQ(sizeof(DataType), 4u);
}

TEST(DataType, CodesOutsideTheEnumerationAreUnknown) {
    // 60 is the first code past ColorRef, 0x7fffffff the largest, and -1 checks the negative side.
    // The enumeration has a fixed underlying type, so casting these values to it is well defined.
    for (int code : {60, 61, 1000, 0x7fffffff, -1}) {
        SCOPED_TRACE(code);
        const auto type = static_cast<DataType>(code);
        EXPECT_EQ(qm::typeSize(type), 0u);
        EXPECT_EQ(qm::typeElemSize(type), 0u);
        EXPECT_EQ(std::string(qm::typeName(type)), "<unknown>");
        // Null is also the component type of Null itself, so this result alone does not mark a
        // code as unknown; the name does.
        EXPECT_EQ(qm::typeElemType(type), DataType::Null);
    }
}

}  // namespace
