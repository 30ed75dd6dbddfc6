/*
 * Pins the exact name strings of both enumerations, and the fallback for codes outside them.
 */
#include "sdk/api/attr_type.h"

#include <gtest/gtest.h>

namespace qm::vessa_sdk {
namespace {

TEST(AttrType, NamesEveryKindInCodeOrderAndUnknownCodes) {
    const char* const expected[] = {"Null",   "Bool", "Int",    "UInt",  "Real",  "Vec2", "Vec3",
                                    "Vec4",   "Pos2", "Pos3",   "Quat",  "Rgba",  "Mat3", "Mat4",
                                    "String", "Node", "Buffer", "Array", "Object"};
    // A kind added without a name here stops the build; equal sizes also keep the loop inside the
    // array.
    static_assert(std::size(expected) == kAttrTypeCount);
    for (int32 code = 0; code < kAttrTypeCount; ++code)
        EXPECT_STREQ(attrTypeName(static_cast<AttrType>(code)), expected[code]) << code;
    // With 19 kinds the last valid code is 18, so 19 tests the upper bound exactly.
    EXPECT_STREQ(attrTypeName(static_cast<AttrType>(19)), "<unknown>");
    EXPECT_STREQ(attrTypeName(static_cast<AttrType>(-1)), "<unknown>");
}

TEST(AttrType, DataTypeNamesFollowTheElementTypes) {
    EXPECT_STREQ(dataTypeName(DataType::Null), "Null");
    EXPECT_STREQ(dataTypeName(DataType::Vec3f), "Vec3f");
    EXPECT_STREQ(dataTypeName(DataType::ColorRef), "ColorRef");
    // The fallback checked here comes from typeName, to which dataTypeName forwards unchecked.
    EXPECT_STREQ(dataTypeName(static_cast<DataType>(60)), "<unknown>");
    EXPECT_STREQ(dataTypeName(static_cast<DataType>(-1)), "<unknown>");
}

}  // namespace
}  // namespace qm::vessa_sdk
