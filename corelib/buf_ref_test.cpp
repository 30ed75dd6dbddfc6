/*
 * Checks BufRef's validation, its size queries and the placement of its elements in memory.
 * References are built by aggregate initialisation in the order ptr, type, count, stride, offset,
 * and members left out keep their defaults. Validation results pass through one helper as text,
 * and placement is checked by copying the elements out and comparing them with a packed array. The
 * storage referred to stays on each test's stack, so takeOwnership stays false throughout.
 */
#include "corelib/buf_ref.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "corelib/math_types.h"

namespace {

using qm::BufRef;
using qm::DataType;

// Turns the null that means "usable" into "", so one table can hold passing and failing cases.
// Returning a std::string also makes EXPECT_EQ compare characters, not pointers.
std::string errorOf(const BufRef& ref) {
    const char* text = ref.validationError();
    return text ? text : "";
}

TEST(BufRef, DefaultIsEmpty) {
    const BufRef ref;
    EXPECT_EQ(ref.ptr, nullptr);
    EXPECT_EQ(ref.type, DataType::Null);
    EXPECT_EQ(ref.count, 0u);
    EXPECT_EQ(ref.stride, 0u);
    EXPECT_EQ(ref.offset, 0u);
    EXPECT_FALSE(ref.takeOwnership);
}

TEST(BufRef, ChecksStopAtTheFirstFailure) {
    int storage[4] = {};
    struct Case {
        const char* what;
        BufRef ref;
        const char* expected;
    };
    // The first entry breaks several rules at once (null ptr, unknown code 77, count 0), so its
    // expected text pins the order of the checks.
    const Case cases[] = {
        {"null ptr beats everything",
         {nullptr, static_cast<DataType>(77), 0},
         "BufRef 'ptr' is null."},
        {"zero count", {storage, DataType::Int32, 0}, "BufRef 'count' is zero."},
        {"unknown type", {storage, static_cast<DataType>(60), 1}, "BufRef typeSize is zero."},
        {"negative code", {storage, static_cast<DataType>(-5), 1}, "BufRef typeSize is zero."},
        {"Null elements have no components",
         {storage, DataType::Null, 1},
         "BufRef typeElemSize is zero."},
        {"Int32", {storage, DataType::Int32, 4}, ""},
        {"Obbf", {storage, DataType::Obbf, 1}, ""},
        {"Rgb8", {storage, DataType::Rgb8, 5}, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(errorOf(c.ref), c.expected) << c.what;
}

TEST(BufRef, EveryKnownTypePassesTheSizeChecks) {
    // One byte is enough for even the largest type, because validation runs before any element is
    // touched.
    char byte = 0;
    for (int code = 1; code < qm::kDataTypeCount; ++code) {
        const BufRef ref{&byte, static_cast<DataType>(code), 1};
        EXPECT_EQ(errorOf(ref), "") << qm::typeName(ref.type);
    }
}

TEST(BufRef, SizesOfTheReferencedType) {
    struct Case {
        DataType type;
        qm::uint64 size, componentSize, components;
    };
    // Size is component size times components: 19 * 8 = 152 for Obbd, 10 * 4 = 40 for Xformf. Null
    // is the exception, with 8 bytes but no components, which is why it fails on typeElemSize and
    // not on typeSize.
    const Case cases[] = {
        {DataType::Obbd, 152, 8, 19},  {DataType::Xformf, 40, 4, 10},
        {DataType::ColorRef, 4, 1, 4}, {DataType::Rgb8, 3, 1, 3},
        {DataType::Null, 8, 0, 0},     {static_cast<DataType>(60), 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qm::typeName(c.type));
        const BufRef ref{nullptr, c.type};
        EXPECT_EQ(ref.typeSize(), c.size);
        EXPECT_EQ(ref.typeElemSize(), c.componentSize);
        EXPECT_EQ(ref.typeElemCount(), c.components);
    }
}

// Reads every element the reference describes as a Vec3f.
std::vector<qm::math::Vec3f> elementsOf(const BufRef& ref) {
    std::vector<qm::math::Vec3f> out(ref.count);
    // Copies typeSize() bytes into a Vec3f, so the reference must have type Vec3f; a larger type
    // would write past the element.
    for (qm::uint64 k = 0; k < ref.count; ++k) std::memcpy(&out[k], ref.element(k), ref.typeSize());
    return out;
}

TEST(BufRef, StrideAndOffsetPlaceTheElements) {
    using qm::math::Vec3f;
    const Vec3f packed[3] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};

    const BufRef zeroStride{const_cast<Vec3f*>(packed), DataType::Vec3f, 3, 0};
    const BufRef explicitStride{const_cast<Vec3f*>(packed), DataType::Vec3f, 3, 12};
    EXPECT_EQ(zeroStride.effectiveStride(), 12u);
    EXPECT_EQ(elementsOf(zeroStride), elementsOf(explicitStride));
    EXPECT_EQ(elementsOf(zeroStride), std::vector<Vec3f>(packed, packed + 3));

    // Interleaved records: position then a 4-byte tag; the stride skips the tag.
    struct Record {
        Vec3f position;
        float tag;
    };
    Record records[3] = {{{1, 2, 3}, -1}, {{4, 5, 6}, -1}, {{7, 8, 9}, -1}};
    // With a stride of 16 the elements start at bytes 0, 16 and 32, and 12 bytes are read from
    // each.
    const BufRef strided{records, DataType::Vec3f, 3, sizeof(Record)};
    EXPECT_EQ(elementsOf(strided), std::vector<Vec3f>(packed, packed + 3));

    // The offset moves the first element without changing the count.
    const BufRef shifted{const_cast<Vec3f*>(packed), DataType::Vec3f, 2, 0, sizeof(Vec3f)};
    // Elements start at bytes 12 and 24, which are packed[1] and packed[2]. A count of 3 here
    // would read past the array.
    EXPECT_EQ(elementsOf(shifted), std::vector<Vec3f>(packed + 1, packed + 3));
    EXPECT_EQ(shifted.count, 2u);
}

TEST(BufRef, ElementOfNullReferenceIsNull) {
    // Plain address arithmetic would give 0 + 16 + 2 * 4 = 24, a non-null pointer to nothing.
    const BufRef ref{nullptr, DataType::Int32, 3, 0, 16};
    EXPECT_EQ(ref.element(2), nullptr);
}

}  // namespace
