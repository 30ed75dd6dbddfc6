/*
 * Tests the typed vector handles in two ways. A table covers every class alike: row() fills a
 * vector of one class with three sample values, records its sizes and buffer views as plain
 * fields, and two tests loop over the recorded rows. The remaining tests use a few concrete
 * classes to check what handles share, when the storage is freed, how elements compare and how
 * capacity changes. The table is built once, on first use, and only read afterwards.
 */
#include "corelib/typed_vectors.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

namespace {

using qm::BufRef;
using qm::DataType;
using qm::int64;
using qm::uint64;
using namespace qm::ds;
namespace math = qm::math;

// A distinct value of any element type for k = 0, 1, 2 ... (bools and nulls cannot be distinct).
template <class T>
T sample(int k) {
    // nullptr_t does not count as a pointer for std::is_pointer and cannot be cast from an
    // integer, so it needs a branch of its own ahead of the others.
    if constexpr (std::is_same_v<T, std::nullptr_t>) {
        return nullptr;
    } else if constexpr (std::is_pointer_v<T>) {
        // An invented address, 0x1020 for k = 2. It is only stored and compared, and must not be
        // dereferenced.
        return reinterpret_cast<T>(static_cast<std::uintptr_t>(0x1000 + 16 * k));
    } else if constexpr (math::MathValue<T>) {
        math::ComponentArray<T> values;
        // Every component gets the same number, so k = 1 gives a value made of twos, whatever the
        // component type or count.
        values.fill(static_cast<typename T::Component>(k + 1));
        return math::fromComponents<T>(values);
    } else {
        // For bool, 1, 2 and 3 all convert to true, which is why bool samples are not distinct.
        return static_cast<T>(k + 1);
    }
}

// One row per class: what the published class table says beside what the class does.
struct VectorRow {
    const char* name;
    DataType expectedType;
    // Written as a literal in the table rather than taken from sizeof, so that a change of element
    // layout shows up as a mismatch.
    uint64 expectedSize;
    uint64 elementSize;
    uint64 tableSize;  // qm::typeSize of the class's data type
    BufRef view;       // of three appended samples; the vector is gone, only fields are compared
    // Whether the view pointed at the vector's data, decided while the vector was still alive.
    bool viewAtData;
    bool viewReadsElements;
    bool containsLast;
    // Taken before the first append.
    BufRef emptyView;
};

// Builds the table entry for class V. Everything that needs live elements is worked out here and
// stored as a bool, because the vector is destroyed on return and the pointer in the stored view
// then dangles.
template <class V>
VectorRow row(const char* name, DataType expectedType, uint64 expectedSize) {
    using T = typename V::value_type;
    V vector;
    const BufRef emptyView = vector;
    vector << sample<T>(0) << sample<T>(1) << sample<T>(2);
    // Taken after the last append, since an append may reallocate and leave an earlier view stale.
    const BufRef view = vector;
    bool reads = true;
    for (uint64 k = 0; k < 3; ++k) {
        const T expected = sample<T>(int(k));
        // Compares bytes instead of using ==, which for math values would also accept an element
        // that is merely within tolerance.
        reads = reads && std::memcmp(view.element(k), &expected, sizeof(T)) == 0;
    }
    // The values are matched to the fields of VectorRow by position, so both lists must keep the
    // same order.
    return {name,
            expectedType,
            expectedSize,
            sizeof(T),
            qm::typeSize(V::kDataType),
            view,
            view.ptr == vector.data(),
            reads,
            vector.contains(sample<T>(2)),
            emptyView};
}

// One row for each class, with its data type and element size in bytes stated by hand; a Vec3d,
// for example, is three doubles, 3 * 8 = 24. Classes without a precision suffix expect the
// double-precision data type. The static local is filled on the first call and the same rows are
// returned from then on.
const std::vector<VectorRow>& vectorClasses() {
    static const std::vector<VectorRow> rows = {
        row<NullVector>("NullVector", DataType::Null, 8),
        row<BoolVector>("BoolVector", DataType::Bool, 1),
        row<CharVector>("CharVector", DataType::Char, 1),
        row<ByteVector>("ByteVector", DataType::Byte, 1),
        row<Int16Vector>("Int16Vector", DataType::Int16, 2),
        row<Int32Vector>("Int32Vector", DataType::Int32, 4),
        row<Int64Vector>("Int64Vector", DataType::Int64, 8),
        row<UInt16Vector>("UInt16Vector", DataType::UInt16, 2),
        row<UInt32Vector>("UInt32Vector", DataType::UInt32, 4),
        row<UInt64Vector>("UInt64Vector", DataType::UInt64, 8),
        row<FloatVector>("FloatVector", DataType::Float, 4),
        row<DoubleVector>("DoubleVector", DataType::Double, 8),
        row<PtrVector>("PtrVector", DataType::Ptr, 8),
        row<Vec2fVector>("Vec2fVector", DataType::Vec2f, 8),
        row<Vec2dVector>("Vec2dVector", DataType::Vec2d, 16),
        row<Vec2Vector>("Vec2Vector", DataType::Vec2d, 16),
        row<Vec2iVector>("Vec2iVector", DataType::Vec2i, 8),
        row<Vec2uVector>("Vec2uVector", DataType::Vec2u, 8),
        row<Vec3fVector>("Vec3fVector", DataType::Vec3f, 12),
        row<Vec3dVector>("Vec3dVector", DataType::Vec3d, 24),
        row<Vec3Vector>("Vec3Vector", DataType::Vec3d, 24),
        row<Vec3iVector>("Vec3iVector", DataType::Vec3i, 12),
        row<Vec3uVector>("Vec3uVector", DataType::Vec3u, 12),
        row<Vec4fVector>("Vec4fVector", DataType::Vec4f, 16),
        row<Vec4dVector>("Vec4dVector", DataType::Vec4d, 32),
        row<Vec4Vector>("Vec4Vector", DataType::Vec4d, 32),
        row<Vec4iVector>("Vec4iVector", DataType::Vec4i, 16),
        row<Vec4uVector>("Vec4uVector", DataType::Vec4u, 16),
        row<Pos2fVector>("Pos2fVector", DataType::Pos2f, 8),
        row<Pos2dVector>("Pos2dVector", DataType::Pos2d, 16),
        row<Pos2Vector>("Pos2Vector", DataType::Pos2d, 16),
        row<Pos2iVector>("Pos2iVector", DataType::Pos2i, 8),
        row<Pos3fVector>("Pos3fVector", DataType::Pos3f, 12),
        row<Pos3dVector>("Pos3dVector", DataType::Pos3d, 24),
        row<Pos3Vector>("Pos3Vector", DataType::Pos3d, 24),
        row<Pos3iVector>("Pos3iVector", DataType::Pos3i, 12),
        row<QuatfVector>("QuatfVector", DataType::Quatf, 16),
        row<QuatdVector>("QuatdVector", DataType::Quatd, 32),
        row<QuatVector>("QuatVector", DataType::Quatd, 32),
        row<RgbfVector>("RgbfVector", DataType::Rgbf, 12),
        row<RgbdVector>("RgbdVector", DataType::Rgbd, 24),
        row<RgbVector>("RgbVector", DataType::Rgbd, 24),
        row<Rgb8Vector>("Rgb8Vector", DataType::Rgb8, 3),
        row<RgbafVector>("RgbafVector", DataType::Rgbaf, 16),
        row<RgbadVector>("RgbadVector", DataType::Rgbad, 32),
        row<RgbaVector>("RgbaVector", DataType::Rgbad, 32),
        row<Rgba8Vector>("Rgba8Vector", DataType::Rgba8, 4),
        row<Mat3fVector>("Mat3fVector", DataType::Mat3f, 36),
        row<Mat3dVector>("Mat3dVector", DataType::Mat3d, 72),
        row<Mat3Vector>("Mat3Vector", DataType::Mat3d, 72),
        row<Mat3iVector>("Mat3iVector", DataType::Mat3i, 36),
        row<Mat4fVector>("Mat4fVector", DataType::Mat4f, 64),
        row<Mat4dVector>("Mat4dVector", DataType::Mat4d, 128),
        row<Mat4Vector>("Mat4Vector", DataType::Mat4d, 128),
        row<Mat4iVector>("Mat4iVector", DataType::Mat4i, 64),
        row<XformfVector>("XformfVector", DataType::Xformf, 40),
        row<XformdVector>("XformdVector", DataType::Xformd, 80),
        row<XformVector>("XformVector", DataType::Xformd, 80),
        row<XformiVector>("XformiVector", DataType::Xformi, 40),
        row<AabbfVector>("AabbfVector", DataType::Aabbf, 24),
        row<AabbdVector>("AabbdVector", DataType::Aabbd, 48),
        row<AabbVector>("AabbVector", DataType::Aabbd, 48),
        row<AabbiVector>("AabbiVector", DataType::Aabbi, 24),
        row<ObbfVector>("ObbfVector", DataType::Obbf, 76),
        row<ObbdVector>("ObbdVector", DataType::Obbd, 152),
        row<ObbVector>("ObbVector", DataType::Obbd, 152),
        row<ObbiVector>("ObbiVector", DataType::Obbi, 76),
        row<HsvfVector>("HsvfVector", DataType::Hsvf, 12),
        row<HsvdVector>("HsvdVector", DataType::Hsvd, 24),
        row<HslfVector>("HslfVector", DataType::Hslf, 12),
        row<HsldVector>("HsldVector", DataType::Hsld, 24),
        row<Argb8Vector>("Argb8Vector", DataType::Argb8, 4),
        row<ColorRefVector>("ColorRefVector", DataType::ColorRef, 4),
    };
    return rows;
}

TEST(TypedVectors, EveryClassHasItsElementTypeAndSize) {
    // The rows are not generated from QM_TYPED_VECTORS, so a class added to that macro needs its
    // own row and a higher count here.
    EXPECT_EQ(vectorClasses().size(), 73u);  // 60 data types and 13 without precision suffix
    for (const VectorRow& r : vectorClasses()) {
        // All classes go through the same expectations, so the trace is what tells which class
        // failed.
        SCOPED_TRACE(r.name);
        EXPECT_EQ(r.elementSize, r.expectedSize);
        EXPECT_EQ(r.tableSize, r.expectedSize);
        EXPECT_TRUE(r.containsLast);
    }
}

TEST(TypedVectors, BufRefViewHasTypeCountAndStride) {
    for (const VectorRow& r : vectorClasses()) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(r.view.type, r.expectedType);
        EXPECT_EQ(r.view.count, 3u);
        EXPECT_EQ(r.view.stride, r.expectedSize);  // explicit, never 0
        EXPECT_EQ(r.view.offset, 0u);
        // The view only borrows the elements; the vector's storage stays in charge of freeing
        // them.
        EXPECT_FALSE(r.view.takeOwnership);
        EXPECT_TRUE(r.viewAtData);
        EXPECT_TRUE(r.viewReadsElements);
        EXPECT_EQ(r.emptyView.count, 0u);
        // The type comes from the class's template argument and not from an element, so an empty
        // vector still reports it.
        EXPECT_EQ(r.emptyView.type, r.expectedType);
    }
}

TEST(TypedVectors, SuffixlessClassesAreClassesOfTheirOwn) {
    // Vec3Vector and Vec3dVector hold the same element type but are separate classes, not aliases,
    // because each is passed to TypedVector as its own Self.
    static_assert(!std::is_same_v<AabbVector, AabbdVector>);
    static_assert(std::is_same_v<AabbVector::value_type, AabbdVector::value_type>);
    static_assert(!std::is_same_v<Vec3Vector, Vec3dVector>);
    EXPECT_NE(typeid(Mat4Vector), typeid(Mat4dVector));
    // name() returns a C string; wrapping one side in std::string compares the text instead of the
    // addresses.
    EXPECT_NE(std::string(typeid(RgbaVector).name()), typeid(RgbadVector).name());

    AabbVector boxes;
    boxes << math::Aabbd({0, 0, 0}, {1, 1, 1});
    const BufRef view = boxes;
    EXPECT_EQ(view.type, DataType::Aabbd);
    // Two corners of three doubles each: 2 * 3 * 8 = 48 bytes.
    EXPECT_EQ(view.stride, 48u);
    EXPECT_EQ(view.validationError(), nullptr);
}

TEST(TypedVectors, CopiesShareTheElements) {
    // The two words are the virtual table pointer and the pointer to the implementation. A data
    // member added to a handle class would break this.
    static_assert(sizeof(Int32Vector) == 2 * sizeof(void*));  // a handle is two words
    Int32Vector first{1, 2, 3};
    Int32Vector copy(first);
    copy << 4;
    EXPECT_EQ(first.size(), 4u);
    EXPECT_EQ(first[3], 4);
    // The element pointer lives in the shared implementation and not in the handle, so both
    // handles agree even if the append moved the buffer.
    EXPECT_EQ(first.data(), copy.data());

    first[0] = 10;
    EXPECT_EQ(copy[0], 10);

    // A moved-from handle keeps its reference and stays usable.
    Int32Vector moved(std::move(first));
    // Appending through the moved-from handle is intended: it still refers to the same
    // implementation, which now holds five elements.
    first << 5;
    EXPECT_EQ(moved.size(), 5u);
    EXPECT_EQ(moved.back(), 5);

    Int32Vector assigned;
    // Assignment makes the handle refer to copy's implementation; the elements are not duplicated.
    // The erase below therefore takes first from five elements to four.
    assigned = copy;
    assigned.erase_at(0);
    EXPECT_EQ(first.size(), 4u);
    Int32Vector moveAssigned;
    moveAssigned = std::move(assigned);
    moveAssigned.clear();
    EXPECT_TRUE(first.empty());
    // Move assignment also leaves its source referring to an implementation.
    EXPECT_FALSE(assigned.isNull());
}

TEST(TypedVectors, SelfAssignmentKeepsTheElements) {
    // The outer braces are the element list and the inner ones a single Vec3f, so this is one
    // element and not three.
    Vec3fVector v{{1, 2, 3}};
    Vec3fVector& alias = v;
    // The handle holds the only reference here. Dropping it before taking the new one would bring
    // the count to zero and free the elements being assigned.
    v = alias;
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0], math::Vec3f(1, 2, 3));
}

TEST(TypedVectors, SwapIsSeenThroughEveryHandle) {
    UInt64Vector a{1, 2}, b{7};
    UInt64Vector otherA(a), otherB(b);
    // The contents change places while each handle keeps its implementation. otherA still shares
    // with a, so it now sees {7}, and otherB sees {1, 2}.
    a.swap(b);
    EXPECT_EQ(otherA.size(), 1u);
    EXPECT_EQ(otherA[0], 7u);
    EXPECT_EQ(otherB.size(), 2u);
    EXPECT_EQ(otherB[1], 2u);
}

TEST(TypedVectors, TheLastHandleFreesTheImplementation) {
    // The implementation is released when its count reaches zero; ASan reports a leak otherwise.
    auto* outer = new DoubleVector{1.0, 2.0};
    // A plain pointer that adds no reference. It stays valid after outer is deleted only because
    // inner still holds the implementation.
    const qm::RefCounted* implementation = outer->impl();
    DoubleVector inner(*outer);
    EXPECT_EQ(implementation->refCount(), 2);
    delete outer;
    EXPECT_EQ(implementation->refCount(), 1);
    EXPECT_EQ(inner.size(), 2u);
}

TEST(TypedVectors, SearchUsesTheElementTolerance) {
    struct Case {
        const char* what;
        bool found;
        bool expected;
    };
    const Vec3fVector vec3f{{1, 2, 3}};
    const Vec3dVector vec3d{{1, 2, 3}};
    const Vec3Vector vec3{{1, 2, 3}};
    const Vec3iVector vec3i{{1, 2, 3}};
    const Mat4fVector mat4f{math::Mat4f{}};
    const Rgba8Vector rgba8{{10, 20, 30, 40}};
    const FloatVector floats{1.0f};
    const DoubleVector doubles{1.0};
    const Int64Vector int64s{-5};
    // Every component is 2e-6 away from zero, inside the 1e-5 tolerance. The case below relies on
    // a default Mat4f being all zeros; an identity matrix would differ by almost 1 on its
    // diagonal.
    math::Mat4f nearZero;
    for (float& m : nearZero.m) m = 2e-6f;

    // Each search runs while the array is built, and the loop below only compares results. Math
    // values are probed just inside and just outside their tolerance: 9e-13 and 2e-12 around 1e-12
    // for doubles. The scalar probes, 1.000001f and 1.0 + 1e-15, are far enough from 1 to be
    // stored as different numbers, so exact comparison must reject them.
    const Case cases[] = {
        {"Vec3f within 1e-5", vec3f.contains({1.000001f, 2, 3}), true},
        {"Vec3f 1e-4 away", vec3f.contains({1.0001f, 2, 3}), false},
        {"Vec3d within 1e-12", vec3d.contains({1 + 9e-13, 2, 3}), true},
        {"Vec3d 2e-12 away", vec3d.contains({1 + 2e-12, 2, 3}), false},
        {"Vec3 like Vec3d", vec3.contains({1 + 9e-13, 2, 3}), true},
        {"Vec3 2e-12 away", vec3.contains({1 + 2e-12, 2, 3}), false},
        {"Vec3i exact", vec3i.contains({1, 2, 3}), true},
        {"Vec3i one apart", vec3i.contains({1, 2, 4}), false},
        {"Mat4f within 1e-5 everywhere", mat4f.contains(nearZero), true},
        {"Rgba8 one channel apart", rgba8.contains({10, 20, 30, 41}), false},
        {"Float without tolerance", floats.contains(1.000001f), false},
        {"Float exact", floats.contains(1.0f), true},
        {"Double without tolerance", doubles.contains(1.0 + 1e-15), false},
        {"Int64 exact", int64s.contains(-5), true},
        {"Int64 one apart", int64s.contains(-4), false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.found, c.expected) << c.what;
}

TEST(TypedVectors, FindAndEraseTakeTolerantMatches) {
    Vec3fVector v{{0, 0, 0}, {1, 2, 3}, {5, 5, 5}, {1.000002f, 2, 3}, {0.999998f, 2, 3}};
    // The element at index 3 is within tolerance too, but find returns the first match.
    EXPECT_EQ(v.find({1.000001f, 2, 3}), 1);
    EXPECT_EQ(v.find({1.1f, 2, 3}), -1);
    // Removes indices 1, 3 and 4, whose x values differ from 1 by 0 and about 2e-6. The two
    // elements left keep their order.
    EXPECT_EQ(v.erase({1, 2, 3}), 3u);
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[1], math::Vec3f(5, 5, 5));

    const Vec3fVector empty;
    EXPECT_EQ(empty.find({0, 0, 0}), -1);
    EXPECT_FALSE(empty.contains({0, 0, 0}));
}

// The handle forwards each operation to the storage rule of the same name.
TEST(TypedVectors, OperationsFollowTheStorageRules) {
    Int16Vector appended;
    std::vector<uint64> capacities;
    for (int16_t i = 0; i < 5; ++i) {
        appended.push_back(i);
        capacities.push_back(appended.capacity());
    }
    // The first append allocates two slots, and an append to a full vector doubles them: the third
    // goes from 2 to 4, the fifth from 4 to 8.
    EXPECT_EQ(capacities, (std::vector<uint64>{2, 2, 4, 4, 8}));

    Int16Vector filled(3, true, 9);
    // The constructor allocated exactly three slots, so this append doubles them to six.
    filled << 1;
    EXPECT_EQ(filled.capacity(), 6u);
    // Unlike std::vector, reserve sets the capacity exactly, even downwards: of the four elements,
    // the last two are dropped.
    filled.reserve(2);
    EXPECT_EQ(filled.size(), 2u);
    EXPECT_EQ(filled.capacity(), 2u);
    // The capacity becomes exactly five. The two nines stay and the three new slots get the fill
    // value, giving 9, 9, 4, 4, 4.
    filled.resize(5, true, 4);
    EXPECT_EQ(filled.size(), 5u);
    EXPECT_EQ(filled.capacity(), 5u);
    EXPECT_EQ(filled[4], 4);

    filled.insert(0, -1);  // full: doubles and shifts up
    EXPECT_EQ(filled.capacity(), 10u);
    EXPECT_EQ(filled.front(), -1);
    EXPECT_EQ(filled[1], 9);
    // An index equal to the size is valid for insert and appends.
    filled.insert(filled.size(), 7);
    EXPECT_EQ(filled.back(), 7);

    // For erase_at the size is already out of range; it reports false and removes nothing.
    EXPECT_FALSE(filled.erase_at(filled.size()));
    // Returns the element and removes it, leaving 9, 9, 4, 4, 4, 7; the pop_back below then drops
    // the 7.
    EXPECT_EQ(filled.extract(0), -1);
    filled.pop_back();
    EXPECT_EQ(filled.data()[filled.size()], 0);  // the freed slot reads as zero

    Int16Vector pattern{3, 8, 3, 3};
    // Two of the matches are adjacent and at the end, so an erase that skipped the element moving
    // into a freed place would count only two.
    EXPECT_EQ(pattern.erase(3), 3u);
    EXPECT_EQ(pattern.size(), 1u);
    EXPECT_EQ(pattern[0], 8);
    EXPECT_EQ(pattern.erase(3), 0u);

    pattern.assign(3, 6);
    EXPECT_EQ(pattern.size(), 3u);
    EXPECT_EQ(pattern.capacity(), 3u);
    EXPECT_EQ(*(pattern.end() - 1), 6);
    EXPECT_EQ(pattern.cdata(), pattern.begin());

    // clear also gives up the buffer, so the next append starts again from a capacity of two.
    pattern.clear();
    EXPECT_EQ(pattern.data(), nullptr);
    EXPECT_EQ(pattern.capacity(), 0u);
    pattern << 1;
    EXPECT_EQ(pattern.capacity(), 2u);
}

TEST(TypedVectors, NullVectorSlotsHoldNull) {
    // Asks for no fill, yet the constructor fills anyway for null elements; otherwise the slots
    // would be unspecified.
    const NullVector nulls(4, false, nullptr);
    const BufRef view = nulls;
    std::vector<unsigned char> bytes(static_cast<const unsigned char*>(view.ptr),
                                     static_cast<const unsigned char*>(view.ptr) + 4 * 8);
    // Looks at the raw bytes because reading a nullptr_t yields null whatever its memory holds.
    EXPECT_EQ(bytes, std::vector<unsigned char>(32, 0));
    EXPECT_EQ(nulls.find(nullptr), 0);
}

TEST(TypedVectors, IndicesAcceptEveryIntegerForm) {
    // The steps run from abcd to bcd, then bxcd; reserve keeps the elements, and the resize to two
    // leaves bx.
    CharVector text{'a', 'b', 'c', 'd'};
    EXPECT_EQ(text[1], 'b');
    EXPECT_EQ(text[2L], 'c');
    EXPECT_EQ(text[std::size_t{3}], 'd');
    EXPECT_TRUE(text.erase_at(0u));
    text.insert(1LL, 'x');
    text.reserve(10);
    text.resize(2ULL, false, 0);
    EXPECT_EQ(std::string(text.begin(), text.end()), "bx");
}

}  // namespace
