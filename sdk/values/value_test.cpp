#include "sdk/values/value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

#include "corelib/compression.h"
#include "corelib/hash.h"
#include "corelib/string_vector.h"
#include "sdk/testing/interface_doubles_test_support.h"
#include "sdk/values/block_pool.h"

namespace qm::vessa_sdk::impl {
namespace {

using math::Mat3;
using math::Mat4;
using math::Pos3;
using math::Quat;
using math::Rgba;
using math::Vec3;
using math::Vec4;

// A node that only knows its name, its answer to hash() and how often it is referenced.
class NamedNode : public vessa_sdk::testing::NodeDouble {
public:
    NamedNode(const char* name, uint64 hashAnswer) : m_name(name), m_hash(hashAnswer) {}
    ~NamedNode() override = default;

    void incRef() override { ++refs; }
    void decRef() override { --refs; }
    int refs = 1;
    mutable StringVector lastExcluded;

    String id() const override { return m_name; }
    String name() const override { return m_name; }
    uint64 hash(const StringVector& excludedTypes) const override {
        lastExcluded = excludedTypes;
        return m_hash;
    }

private:
    String m_name;
    uint64 m_hash;
};

Value real(double a) {
    Value v(AttrType_Real);
    v.setReal(a);
    return v;
}

template <class T>
Value make(AttrType kind, bool (Value::*set)(T), T components) {
    Value v(kind);
    EXPECT_TRUE((v.*set)(components));
    return v;
}

Value vec3(double x, double y, double z) {
    return make(AttrType_Vec3, &Value::setVec3, Vec3(x, y, z));
}
Value vec4(double x, double y, double z, double w) {
    return make(AttrType_Vec4, &Value::setVec4, Vec4(x, y, z, w));
}
Value rgba(double r, double g, double b, double a) {
    return make(AttrType_Rgba, &Value::setRgba, Rgba(r, g, b, a));
}

// A destination whose payload words all hold a marker, to see which words a step writes.
Value marked(AttrType kind) {
    Value v(kind);
    for (uint64& word : v.payload) word = 0xA5A5A5A5A5A5A5A5ull;
    return v;
}

bool samePayload(const Value& a, const Value& b) {
    return a.tag == b.tag && std::memcmp(a.payload, b.payload, sizeof(a.payload)) == 0;
}

void expectComponents(const double* actual, std::initializer_list<double> expected) {
    int i = 0;
    for (double e : expected) {
        EXPECT_DOUBLE_EQ(actual[i], e) << "component " << i;
        ++i;
    }
}
void expectVec(const Vec4& v, std::initializer_list<double> e) {
    expectComponents(&v.x, e);
}
void expectVec(const Quat& v, std::initializer_list<double> e) {
    expectComponents(&v.x, e);
}
void expectVec(const Rgba& v, std::initializer_list<double> e) {
    expectComponents(&v.r, e);
}
void expectVec(const Vec3& v, std::initializer_list<double> e) {
    expectComponents(&v.x, e);
}
void expectVec(const Pos3& v, std::initializer_list<double> e) {
    expectComponents(&v.x, e);
}

// ---- Convertibility ----

// Rows are the source kinds, columns the destination kinds, both in code order (Null, Bool,
// Int, UInt, Real, Vec2, Vec3, Vec4, Pos2, Pos3, Quat, Rgba, Mat3, Mat4, String, Node, Buffer,
// Array, Object): '.' refused, 'y' converts, 'n' converts with narrowing.
constexpr const char* kConversionTable[kAttrTypeCount] = {
    "y..................",  // Null
    ".yyyy..............",  // Bool
    ".nyyy..............",  // Int
    ".nyyy..............",  // UInt
    "..nnyyyyyyyy.......",  // Real
    ".....yyyyyyy.......",  // Vec2
    ".....nyynyyy.......",  // Vec3
    ".....nnynnyy.......",  // Vec4
    ".....yyyyyyy.......",  // Pos2
    ".....nyynyyy.......",  // Pos3
    ".....nnynnyy.......",  // Quat
    ".....nnynnyy.......",  // Rgba
    "............yy.....",  // Mat3
    "............ny.....",  // Mat4
    "..............y....",  // String
    "...............y...",  // Node
    "................y..",  // Buffer
    ".................y.",  // Array
    "..................y",  // Object
};

TEST(Value, ConvertibilityAndNarrowingOfEveryKindPair) {
    for (int32 from = 0; from < kAttrTypeCount; ++from) {
        for (int32 to = 0; to < kAttrTypeCount; ++to) {
            const char expected = kConversionTable[from][to];
            SCOPED_TRACE(::testing::Message()
                         << attrTypeName(AttrType(from)) << " -> " << attrTypeName(AttrType(to)));
            bool narrowing = true;
            EXPECT_EQ(canConvert(AttrType(from), AttrType(to), &narrowing), expected != '.');
            EXPECT_EQ(narrowing, expected == 'n');
            EXPECT_EQ(canConvert(AttrType(from), AttrType(to), nullptr), expected != '.');

            // convertTo follows the table; a refusal leaves every word of dst as it was, and
            // equal kinds copy the source.
            const Value source(static_cast<AttrType>(from));
            Value dst = marked(AttrType(to));
            const Value before = dst;
            narrowing = expected != 'n';
            EXPECT_EQ(source.convertTo(dst, &narrowing), expected != '.');
            EXPECT_EQ(narrowing, expected == 'n');
            if (expected == '.') {
                EXPECT_TRUE(samePayload(dst, before));
            }
            if (from == to) {
                EXPECT_TRUE(samePayload(dst, source));
            }
            if (expected != '.') dst.clear();  // a converted matrix holds a block of its own
        }
    }
}

TEST(Value, EqualKindsCopyTagAndAllWordsBitwise) {
    Value source = make(AttrType_Mat4, &Value::setMat4, typedDefault<Mat4>());
    source.payload[Value::kWordCount - 1] = 0x0123456789abcdefull;
    Value dst = marked(AttrType_Mat4);
    bool narrowing = true;
    ASSERT_TRUE(source.convertTo(dst, &narrowing));
    EXPECT_FALSE(narrowing);
    EXPECT_TRUE(samePayload(dst, source));
    source.clear();  // dst shares the block
}

// ---- Scalars ----

TEST(Value, ScalarConversionsRoundHalfAwayFromZero) {
    struct Case {
        double real;
        int64 asInt;
        uint64 asUInt;
    };
    const Case cases[] = {
        {2.5, 3, 3},
        {-2.5, -3, UINT64_MAX - 2},
        {-1.0, -1, 18446744073709551615ull},
        {std::nan(""), 0, 0},
        {std::numeric_limits<double>::infinity(), INT64_MAX, UINT64_MAX},
        {-std::numeric_limits<double>::infinity(), INT64_MIN, 9223372036854775808ull},
        {1e300, INT64_MAX, UINT64_MAX},
        {-1e300, INT64_MIN, 9223372036854775808ull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.real);
        Value toInt(AttrType_Int), toUInt(AttrType_UInt);
        bool narrowing = false;
        ASSERT_TRUE(real(c.real).convertTo(toInt, &narrowing));
        EXPECT_TRUE(narrowing);
        ASSERT_TRUE(real(c.real).convertTo(toUInt, &narrowing));
        EXPECT_EQ(static_cast<int64>(toInt.payload[0]), c.asInt);
        EXPECT_EQ(toUInt.payload[0], c.asUInt);
        int64 i = 7;
        uint64 u = 7;
        EXPECT_TRUE(real(c.real).getInt(i));
        EXPECT_TRUE(real(c.real).getUInt(u));
        EXPECT_EQ(i, c.asInt);
        EXPECT_EQ(u, c.asUInt);
        EXPECT_EQ(real(c.real).asUInt(5), c.asUInt);
    }
}

TEST(Value, IntegerKindsKeepTheirBitsAndReadAsBoolAndReal) {
    Value minusOne = make(AttrType_Int, &Value::setInt, int64(-1));
    Value asUInt(AttrType_UInt);
    bool narrowing = true;
    ASSERT_TRUE(minusOne.convertTo(asUInt, &narrowing));
    EXPECT_FALSE(narrowing);
    EXPECT_EQ(asUInt.payload[0], UINT64_MAX);

    Value big = make(AttrType_UInt, &Value::setUInt, uint64(1) << 63);
    Value asBool(AttrType_Bool);
    ASSERT_TRUE(big.convertTo(asBool, &narrowing));
    EXPECT_TRUE(narrowing);
    EXPECT_EQ(asBool.payload[0], 1u);  // not the low bits, which are 0
    double r = 0;
    EXPECT_TRUE(big.getReal(r));
    EXPECT_EQ(r, 9223372036854775808.0);
    EXPECT_TRUE(minusOne.getReal(r));
    EXPECT_EQ(r, -1.0);

    Value yes = make(AttrType_Bool, &Value::setBool, true);
    Value asReal(AttrType_Real);
    ASSERT_TRUE(yes.convertTo(asReal, &narrowing));
    EXPECT_EQ(asReal.component(0), 1.0);

    // Real is not readable as Bool; the output keeps the default.
    bool b = true;
    EXPECT_FALSE(real(1.0).getBool(b));
    EXPECT_FALSE(b);
}

// ---- Vectors and colours ----

TEST(Value, RealIntoAVectorFillsTheFirstFourWordsOnly) {
    Value dst = marked(AttrType_Vec3);
    ASSERT_TRUE(real(0.5).convertTo(dst, nullptr));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(dst.component(i), 0.5) << i;
    for (int i = 4; i < Value::kWordCount; ++i) EXPECT_EQ(dst.payload[i], 0xA5A5A5A5A5A5A5A5ull);
}

TEST(Value, VectorConversionsCarryTheFourthWordUnchanged) {
    Value color(AttrType_Rgba);
    ASSERT_TRUE(vec3(1, 2, 3).convertTo(color, nullptr));
    expectVec(color.toRgba(Rgba()), {1, 2, 3, 0});

    // Vec4 -> Vec3 -> Rgba keeps w as alpha: nothing is synthesised or dropped on the way.
    Value narrow(AttrType_Vec3);
    bool narrowing = false;
    ASSERT_TRUE(vec4(1, 2, 3, 4).convertTo(narrow, &narrowing));
    EXPECT_TRUE(narrowing);
    ASSERT_TRUE(narrow.convertTo(color, nullptr));
    expectVec(color.toRgba(Rgba()), {1, 2, 3, 4});
}

TEST(Value, TypedVectorReadsFillMissingComponents) {
    Vec4 v4;
    Vec3 v3;
    Pos3 p3;
    Quat q;
    const Value pos3 = make(AttrType_Pos3, &Value::setPos3, Pos3(1, 2, 3));
    const Value homogeneous = vec4(2, 4, 6, 2);

    ASSERT_TRUE(homogeneous.getPos3(p3));
    expectVec(p3, {1, 2, 3});
    ASSERT_TRUE(homogeneous.getVec3(v3));
    expectVec(v3, {2, 4, 6});
    ASSERT_TRUE(pos3.getQuat(q));
    expectVec(q, {1, 2, 3, 1});
    ASSERT_TRUE(pos3.getVec4(v4));
    expectVec(v4, {1, 2, 3, 1});
    ASSERT_TRUE(vec3(1, 2, 3).getVec4(v4));
    expectVec(v4, {1, 2, 3, 0});
    ASSERT_TRUE(real(2).getVec4(v4));
    expectVec(v4, {2, 2, 2, 0});
    ASSERT_TRUE(real(2).getQuat(q));
    expectVec(q, {2, 2, 2, 1});
    ASSERT_TRUE(rgba(0.1, 0.2, 0.3, 0.4).getQuat(q));
    expectVec(q, {0.1, 0.2, 0.3, 1});
    const Value vec2 = make(AttrType_Vec2, &Value::setVec2, math::Vec2(5, 6));
    ASSERT_TRUE(vec2.getVec3(v3));
    expectVec(v3, {5, 6, 0});
    expectVec(vec2.asPos3(Pos3(9, 9, 9)), {5, 6, 0});
    expectVec(real(3).asVec4(Vec4()), {3, 3, 3, 0});
}

TEST(Value, ColorReadsTakeValuesAboveOneAsBytes) {
    struct Case {
        Value value;
        Rgba expected;
    };
    const double b = 1.0 / 255.0;
    const Case cases[] = {
        {vec3(1, 2, 3), Rgba(1 * b, 2 * b, 3 * b, 1)},
        {vec3(0.2, 0.4, 1), Rgba(0.2, 0.4, 1, 1)},  // exactly 1 stays a 0-to-1 colour
        {real(1.0), Rgba(1, 1, 1, 1)},
        {real(2.0), Rgba(2 * b, 2 * b, 2 * b, 1)},
        {vec4(255, 0, 0, 255), Rgba(1, 0, 0, 1)},  // a fourth component of its own scales too
        {vec4(0.5, 0, 0, 255), Rgba(0.5 * b, 0, 0, 1)},
        {make(AttrType_Quat, &Value::setQuat, Quat(0, 0, 0, 2)), Rgba(0, 0, 0, 2 * b)},
        {make(AttrType_Pos2, &Value::setPos2, math::Pos2(0.5, 0.25)), Rgba(0.5, 0.25, 0, 1)},
        {rgba(2, 300, 0, 5), Rgba(2, 300, 0, 5)},  // a colour is returned as it is
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.describe().buf());
        Rgba out;
        ASSERT_TRUE(c.value.getRgba(out));
        expectVec(out, {c.expected.r, c.expected.g, c.expected.b, c.expected.a});
    }
}

// ---- Matrices ----

TEST(Value, MatricesNarrowToTheUpperLeftBlockAndWidenWithIdentity) {
    const Mat3 m3(1, 2, 3, 4, 5, 6, 7, 8, 9);
    Value wide(AttrType_Mat4), back = marked(AttrType_Mat3);
    Value source = make(AttrType_Mat3, &Value::setMat3, m3);
    ASSERT_TRUE(source.convertTo(wide, nullptr));
    source.clear();
    const double expectedWide[16] = {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 0, 0, 0, 1};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(wide.component(i), expectedWide[i]) << i;

    bool narrowing = false;
    ASSERT_TRUE(wide.convertTo(back, &narrowing));
    EXPECT_TRUE(narrowing);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(back.component(i), m3.m[i]) << i;
    EXPECT_NE(back.payload[Value::kPointerWord], wide.payload[Value::kPointerWord]);

    // The last row and column of a Mat4 do not survive the way through Mat3.
    Mat4 m4;
    for (int i = 0; i < 16; ++i) m4.m[i] = i + 1;
    Mat4 roundTrip;
    Value narrow(AttrType_Mat3);
    Value full = make(AttrType_Mat4, &Value::setMat4, m4);
    ASSERT_TRUE(full.convertTo(narrow, nullptr));
    ASSERT_TRUE(narrow.getMat4(roundTrip));
    const double expectedRoundTrip[16] = {1, 2, 3, 0, 5, 6, 7, 0, 9, 10, 11, 0, 0, 0, 0, 1};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(roundTrip.m[i], expectedRoundTrip[i]) << i;
    for (Value* held : {&wide, &back, &narrow, &full}) held->clear();
}

// A matrix keeps its components in a heap block: every way of making, copying and converting
// one must leave each block with exactly one owner (ASan reports a leak or a double free).
TEST(Value, MatricesLiveInABlockWithOneOwner) {
    Mat4 m4;
    for (int i = 0; i < 16; ++i) m4.m[i] = i + 0.5;
    const Mat3 m3(1, 2, 3, 4, 5, 6, 7, 8, 9);
    struct Case {
        const char* step;
        AttrType kind;
        std::function<void(Value&)> make;
        int components;
        const double* expected;
    };
    const double zeros[16] = {};
    const Case cases[] = {
        {"setMat4", AttrType_Mat4, [&](Value& v) { EXPECT_TRUE(v.setMat4(m4)); }, 16, m4.m},
        {"setMat3", AttrType_Mat3, [&](Value& v) { EXPECT_TRUE(v.setMat3(m3)); }, 9, m3.m},
        {"setMat4 twice", AttrType_Mat4,
         [&](Value& v) { EXPECT_TRUE(v.setMat4(typedDefault<Mat4>()) && v.setMat4(m4)); }, 16,
         m4.m},
        {"setComponent", AttrType_Mat4,
         [&](Value& v) {
             for (int i = 0; i < 16; ++i) EXPECT_TRUE(v.setComponent(i, m4.m[i]));
         },
         16, m4.m},
        {"untouched", AttrType_Mat3, [](Value&) {}, 9, zeros},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        Value v(c.kind);
        c.make(v);
        for (int i = 0; i < c.components; ++i) EXPECT_EQ(v.component(i), c.expected[i]) << i;
        // Past the matrix's components nothing is stored or read.
        EXPECT_FALSE(v.setComponent(c.components, 1.0));
        EXPECT_EQ(v.component(c.components), 0.0);

        // A bitwise copy shares the block until it takes one of its own; both are then cleared.
        Value copy = v;
        ASSERT_TRUE(copy.detachMatrix());
        if (v.payload[Value::kPointerWord]) {
            EXPECT_NE(copy.payload[Value::kPointerWord], v.payload[Value::kPointerWord]);
        }
        v.clear();
        for (int i = 0; i < c.components; ++i) EXPECT_EQ(copy.component(i), c.expected[i]) << i;
        copy.clear();
        EXPECT_EQ(copy.payload[Value::kPointerWord], 0u);
        EXPECT_EQ(copy.type(), c.kind);
    }
}

// The identity is the common matrix (defaults, unmoved transforms): its values share one
// read-only block that no write reaches and no clear releases, and take no block of the pool.
TEST(Value, IdentityMatricesShareOneBlockThatWritesAndClearsLeave) {
    const uint64 pooledBefore = pooledBytesInUse();
    Value a = make(AttrType_Mat4, &Value::setMat4, typedDefault<Mat4>());
    Value b = make(AttrType_Mat4, &Value::setMat4, typedDefault<Mat4>());
    Value narrow = make(AttrType_Mat3, &Value::setMat3, typedDefault<Mat3>());
    EXPECT_EQ(a.payload[Value::kPointerWord], b.payload[Value::kPointerWord]);
    EXPECT_NE(narrow.payload[Value::kPointerWord], a.payload[Value::kPointerWord]);
    EXPECT_EQ(pooledBytesInUse(), pooledBefore);
    Value copy = a;
    ASSERT_TRUE(copy.detachMatrix());
    EXPECT_EQ(copy.payload[Value::kPointerWord], a.payload[Value::kPointerWord]);
    copy.clear();

    // A write takes a block of its own first: the other holders keep the identity.
    ASSERT_TRUE(a.setComponent(12, 5.0));
    EXPECT_NE(a.payload[Value::kPointerWord], b.payload[Value::kPointerWord]);
    EXPECT_EQ(a.toLiteral(), String("mat4(1 0 0 0 0 1 0 0 0 0 1 0 5 0 0 1)"));
    EXPECT_EQ(b.toLiteral(), String("mat4(1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1)"));
    ASSERT_TRUE(narrow.setComponent(0, 2.0));
    EXPECT_EQ(narrow.toLiteral(), String("mat3(2 0 0 0 1 0 0 0 1)"));

    // A block of its own that comes to hold the identity is shared again when copied; a
    // negative zero is not the identity's zero, and keeps its sign in a block of its own.
    ASSERT_TRUE(a.setComponent(12, 0.0));
    Value shared = a;
    ASSERT_TRUE(shared.detachMatrix());
    EXPECT_EQ(shared.payload[Value::kPointerWord], b.payload[Value::kPointerWord]);
    Mat4 signedZero = typedDefault<Mat4>();
    signedZero.m[1] = -0.0;
    Value almost = make(AttrType_Mat4, &Value::setMat4, signedZero);
    EXPECT_NE(almost.payload[Value::kPointerWord], b.payload[Value::kPointerWord]);
    EXPECT_TRUE(std::signbit(almost.component(1)));
    for (Value* held : {&a, &b, &narrow, &shared, &almost}) held->clear();
    EXPECT_EQ(pooledBytesInUse(), pooledBefore);
}

TEST(Value, MatrixConversionsMakeABlockOfTheirOwn) {
    Mat4 m4;
    for (int i = 0; i < 16; ++i) m4.m[i] = i + 1;
    Value wide = make(AttrType_Mat4, &Value::setMat4, m4);
    Value narrow(AttrType_Mat3), again(AttrType_Mat4);
    ASSERT_TRUE(wide.convertTo(narrow, nullptr));
    ASSERT_TRUE(narrow.convertTo(again, nullptr));
    wide.clear();
    Mat4 read;
    ASSERT_TRUE(again.getMat4(read));
    const double expected[16] = {1, 2, 3, 0, 5, 6, 7, 0, 9, 10, 11, 0, 0, 0, 0, 1};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(read.m[i], expected[i]) << i;
    narrow.clear();
    again.clear();

    // Text forms and hashes read the block like the inline words of the smaller kinds.
    Value identity = make(AttrType_Mat3, &Value::setMat3, typedDefault<Mat3>());
    EXPECT_EQ(identity.toLiteral(), String("mat3(1 0 0 0 1 0 0 0 1)"));
    Value copy = identity;
    copy.detachMatrix();
    EXPECT_EQ(copy.hash({}), identity.hash({}));
    identity.clear();
    copy.clear();
}

TEST(Value, FailedReadsLeaveTheTypeDefault) {
    const Value text(AttrType_String);
    Quat q(5, 5, 5, 5);
    Rgba c(5, 5, 5, 5);
    Mat3 m3;
    Mat4 m4;
    m3.m[0] = m4.m[0] = 5;
    EXPECT_FALSE(text.getQuat(q));
    expectVec(q, {0, 0, 0, 1});
    EXPECT_FALSE(text.getRgba(c));
    expectVec(c, {0, 0, 0, 1});
    EXPECT_FALSE(real(1).getMat3(m3));
    EXPECT_FALSE(real(1).getMat4(m4));
    for (int i = 0; i < 9; ++i) EXPECT_EQ(m3.m[i], typedDefault<Mat3>().m[i]);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(m4.m[i], typedDefault<Mat4>().m[i]);
    String s("old");
    EXPECT_FALSE(real(1).getString(s));
    EXPECT_TRUE(s.isEmpty());
    // The fallback reads hand back the fallback itself.
    expectVec(text.toRgba(Rgba(0.1, 0.2, 0.3, 0.4)), {0.1, 0.2, 0.3, 0.4});
    EXPECT_EQ(text.asReal(4.5), 4.5);
    EXPECT_EQ(real(1).asString("fallback"), "fallback");
    EXPECT_EQ(text.asString("fallback"), "");  // a String without text reads as the empty text
}

// A read into a String that holds the stored text already keeps that String; any other text
// is replaced, the empty text too.
TEST(Value, StringReadsReplaceOnlyAnotherText) {
    Value v(AttrType_String);
    ASSERT_TRUE(v.setString("lamp"));
    for (const char* held : {"", "lam", "lamp", "lamps", "other"}) {
        String s(held);
        EXPECT_TRUE(v.getString(s)) << held;
        EXPECT_EQ(s, "lamp") << held;
    }
    ASSERT_TRUE(v.setString(""));
    String s("lamp");
    EXPECT_TRUE(v.getString(s));
    EXPECT_TRUE(s.isEmpty());
}

// ---- Writes and ownership ----

TEST(Value, WritesAreRefusedForAnotherKind) {
    Value v = real(1.5);
    const Value before = v;
    EXPECT_FALSE(v.setInt(3));
    EXPECT_FALSE(v.setVec3(Vec3(1, 2, 3)));
    EXPECT_FALSE(v.setString("x"));
    EXPECT_FALSE(v.freeString());
    EXPECT_FALSE(v.setNode(nullptr));
    EXPECT_FALSE(v.setBuffer(BufRef()));
    EXPECT_TRUE(samePayload(v, before));
}

TEST(Value, StringsAreHeapCopiesAndTheEmptyTextIsNull) {
    Value v(AttrType_String);
    ASSERT_TRUE(v.setString("first"));
    ASSERT_NE(v.payload[0], 0u);
    ASSERT_TRUE(v.setString("second \"quoted\""));  // frees "first"
    EXPECT_EQ(v.asString(""), "second \"quoted\"");
    EXPECT_EQ(v.toLiteral(), "\"second \\\"quoted\\\"\"");
    ASSERT_TRUE(v.setString(""));
    EXPECT_EQ(v.payload[0], 0u);
    EXPECT_EQ(v.describe(), "");
    EXPECT_EQ(v.toLiteral(), "\"\"");
    ASSERT_TRUE(v.setString("last"));
    EXPECT_TRUE(v.freeString());
    EXPECT_EQ(v.payload[0], 0u);
    v.clear();
}

TEST(Value, NodeValuesHoldOneReference) {
    NamedNode a("a", 11), b("b", 22);
    Value v(AttrType_Node);
    ASSERT_TRUE(v.setNode(&a));
    EXPECT_EQ(a.refs, 2);
    ASSERT_TRUE(v.setNode(&a));  // the same node again keeps exactly one reference
    EXPECT_EQ(a.refs, 2);
    ASSERT_TRUE(v.setNode(&b));
    EXPECT_EQ(a.refs, 1);
    EXPECT_EQ(b.refs, 2);
    interfaces::INode* read = nullptr;
    ASSERT_TRUE(v.getNode(read));
    EXPECT_EQ(read, &b);
    EXPECT_EQ(b.refs, 2);  // a read adds no reference
    v.clear();
    EXPECT_EQ(b.refs, 1);
    EXPECT_EQ(v.payload[0], 0u);
    EXPECT_EQ(v.type(), AttrType_Node);
}

TEST(Value, NodeValuesDescribeAndHashThroughTheNode) {
    NamedNode a("lamp", 11), sameName("lamp", 99);
    Value v(AttrType_Node), w(AttrType_Node);
    EXPECT_EQ(v.describe(), "null");
    EXPECT_EQ(v.toLiteral(), "null");
    const uint64 nullHash = v.hash(StringVector());
    EXPECT_EQ(nullHash, String("15").hash());  // a null node combines nothing

    v.setNode(&a);
    w.setNode(&sameName);
    EXPECT_EQ(v.describe(), "lamp");
    EXPECT_EQ(v.toLiteral(), "lamp");
    // Without exclusions only the name counts; with them, the node's own hash.
    EXPECT_EQ(v.hash(StringVector()), w.hash(StringVector()));
    EXPECT_EQ(v.hash(StringVector()), hashCombine(String("15").hash(), String("lamp").hash()));
    StringVector excluded;
    excluded.push_back("camera");
    EXPECT_EQ(v.hash(excluded), hashCombine(String("15").hash(), 11));
    EXPECT_EQ(a.lastExcluded.size(), 1u);
    EXPECT_NE(v.hash(excluded), w.hash(excluded));
    v.clear();
    w.clear();
}

TEST(Value, BuffersCopyDenselyOrAdoptTheCallersBlock) {
    const float strided[] = {1, 2, 3, -1, 4, 5, 6, -1};
    Value v(AttrType_Buffer);
    BufRef ref{const_cast<float*>(strided), DataType::Vec3f, 2, 16, 0, false};
    ASSERT_TRUE(v.setBuffer(ref));
    EXPECT_EQ(v.payload[Value::kCountWord], 2u);
    EXPECT_EQ(v.payload[Value::kByteSizeWord], 24u);
    BufRef read;
    ASSERT_TRUE(v.getBuffer(read));
    EXPECT_NE(read.ptr, ref.ptr);
    EXPECT_EQ(read.type, DataType::Vec3f);
    EXPECT_EQ(read.stride, 12u);
    const float dense[] = {1, 2, 3, 4, 5, 6};
    EXPECT_EQ(std::memcmp(read.ptr, dense, sizeof(dense)), 0);

    // A stride below the element size, and ownership of a strided block, are refused.
    const Value before = v;
    ref.stride = 8;
    EXPECT_FALSE(v.setBuffer(ref));
    ref.stride = 16;
    ref.takeOwnership = true;
    EXPECT_FALSE(v.setBuffer(ref));
    EXPECT_TRUE(samePayload(v, before));

    // An adopted block is freed with the value (the sanitizer build sees a leak otherwise).
    auto* block = static_cast<float*>(std::malloc(sizeof(dense)));
    std::memcpy(block, dense, sizeof(dense));
    ASSERT_TRUE(v.setBuffer(BufRef{block, DataType::Vec3f, 2, 0, 0, true}));
    ASSERT_TRUE(v.getBuffer(read));
    EXPECT_EQ(read.ptr, block);

    // No data empties the value and keeps the element type.
    ASSERT_TRUE(v.setBuffer(BufRef{nullptr, DataType::Rgba8, 0, 0, 0, false}));
    EXPECT_EQ(v.payload[0], 0u);
    EXPECT_EQ(v.describe(), "Buffer(type=Rgba8, count=0)");
    v.clear();
}

// ---- Text forms ----

Value withWords(AttrType kind, std::initializer_list<uint64> words) {
    Value v(kind);
    int i = 0;
    for (uint64 w : words) v.payload[i++] = w;
    return v;
}

TEST(Value, DescriptionsAndLiteralsOfEveryKind) {
    struct Case {
        Value value;
        const char* description;
        const char* literal;
    };
    Mat3 m3 = typedDefault<Mat3>();
    m3.m[1] = 0.5;
    const Case cases[] = {
        {Value(), "null", "null"},
        {make(AttrType_Bool, &Value::setBool, true), "true", "true"},
        {make(AttrType_Int, &Value::setInt, int64(-3)), "-3", "-3"},
        {make(AttrType_UInt, &Value::setUInt, uint64(7)), "7", "7u"},
        {make(AttrType_UInt, &Value::setUInt, UINT64_MAX), "18446744073709551615",
         "18446744073709551615u"},
        {real(2.0), "2", "2f"},
        {real(0.25), "0.25", "0.25f"},
        {vec3(1, 0.5, 0), "1 0.5 0", "vec3(1 0.5 0)"},
        {make(AttrType_Pos2, &Value::setPos2, math::Pos2(-1, 2)), "-1 2", "pos2(-1 2)"},
        {make(AttrType_Quat, &Value::setQuat, Quat(0, 0, 0, 1)), "0 0 0 1", "quat(0 0 0 1)"},
        {rgba(1, 0.5, 0, 0.2), "255 128 0", "rgba(1 0.5 0 0.2)"},
        {rgba(2, 0, 0, 1), "254 0 0", "rgba(2 0 0 1)"},
        {rgba(-0.5, 1.0 / 255.0, 0.498, 1), "128 1 127", "rgba(-0.5 0.003921568627 0.498 1)"},
        {make(AttrType_Mat3, &Value::setMat3, m3), "1 0.5 0 0 1 0 0 0 1",
         "mat3(1 0.5 0 0 1 0 0 0 1)"},
        {make(AttrType_String, &Value::setString, String("a\\b")), "a\\b", "\"a\\\\b\""},
        {withWords(AttrType_Array, {0, 0, 0, AttrType_Real}), "Array(type=Real, count=0)", ""},
        {withWords(AttrType_Object, {0, 0, 0}), "Object(inputs=0)", ""},
        {withWords(AttrType_Buffer, {0, 10, 120, uint64(DataType::Vec3f)}),
         "Buffer(type=Vec3f, count=10)", "vec3f[10]{}"},
        {Value(static_cast<AttrType>(19)), "Unknown attr type", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        EXPECT_STREQ(c.value.describe().buf(), c.description);
        EXPECT_STREQ(c.value.toLiteral().buf(), c.literal);
    }
    for (const Case& c : cases) {
        Value owned = c.value;  // the table holds the only copy of the string's text
        owned.clear();
    }
}

TEST(Value, BufferLiteralsCarryTheElementsAsTheCoreLibraryWritesThem) {
    // Ten Vec3f elements: wider components are written as numbers.
    std::vector<float> elements;
    for (int i = 0; i < 30; ++i) elements.push_back(0.125f * float(i) - 1.5f);
    Value points(AttrType_Buffer);
    ASSERT_TRUE(points.setBuffer(BufRef{elements.data(), DataType::Vec3f, 10, 0, 0, false}));
    const String literal = points.toLiteral();
    ASSERT_TRUE(literal.startsWith("vec3f[10]{")) << literal.buf();
    ASSERT_TRUE(literal.endsWith("}"));
    const String body = literal.substring(10, literal.len() - 11);
    const StringVector numbers = body.split(' ');
    ASSERT_EQ(numbers.size(), 30u);
    for (uint64 i = 0; i < numbers.size(); ++i) {
        float read = 0;
        ASSERT_TRUE(numbers[i].parse(read)) << numbers[i].buf();
        EXPECT_EQ(std::memcmp(&read, &elements[i], sizeof(float)), 0) << i;
    }
    points.clear();

    // Single-byte components go as one compressed text block, which reads back to the bytes.
    std::vector<unsigned char> colors;
    for (int i = 0; i < 40; ++i) colors.push_back(static_cast<unsigned char>(i * 7));
    Value pixels(AttrType_Buffer);
    ASSERT_TRUE(pixels.setBuffer(BufRef{colors.data(), DataType::Rgba8, 10, 0, 0, false}));
    const String pixelLiteral = pixels.toLiteral();
    ASSERT_TRUE(pixelLiteral.startsWith("rgba8[10]{.1.40.")) << pixelLiteral.buf();
    const String block = pixelLiteral.substring(10, pixelLiteral.len() - 11);
    String error;
    const ds::Vector<unsigned char> bytes = decompress(block, error, 40);
    EXPECT_TRUE(error.isEmpty()) << error.buf();
    ASSERT_EQ(bytes.size(), 40u);
    EXPECT_EQ(std::memcmp(bytes.data(), colors.data(), 40), 0);
    pixels.clear();
}

TEST(Value, HashesStartFromTheKindAndCombineTheLiteralBody) {
    const uint64 vec3Start = String("6").hash();
    EXPECT_EQ(vec3(1, 0.5, 0).hash(StringVector()),
              hashCombine(vec3Start, String("1 0.5 0").hash()));
    EXPECT_EQ(real(2).hash(StringVector()), hashCombine(String("4").hash(), String("2").hash()));
    EXPECT_EQ(Value().hash(StringVector()), String("0").hash());
    EXPECT_NE(vec3(1, 0.5, 0).hash(StringVector()), vec3(1, 0.5, 1).hash(StringVector()));
    // Words beyond a kind's own components do not enter its hash.
    Value carried(AttrType_Vec3);
    ASSERT_TRUE(vec4(1, 0.5, 0, 9).convertTo(carried, nullptr));
    EXPECT_EQ(carried.hash(StringVector()), vec3(1, 0.5, 0).hash(StringVector()));

    Value text(AttrType_String);
    text.setString("abc");
    EXPECT_EQ(text.hash(StringVector()), hashCombine(String("14").hash(), String("abc").hash()));
    text.clear();

    const unsigned char bytes[] = {1, 2, 3, 4};
    Value buffer(AttrType_Buffer);
    ASSERT_TRUE(buffer.setBuffer(
        BufRef{const_cast<unsigned char*>(bytes), DataType::Byte, 4, 0, 0, false}));
    uint64 expected = String("16").hash();
    for (const char* word : {"4", "4", "3", "0"})
        expected = hashCombine(expected, String(word).hash());
    expected = hashCombine(expected, qm::hash(reinterpret_cast<const char*>(bytes), 4));
    EXPECT_EQ(buffer.hash(StringVector()), expected);
    buffer.clear();
}

}  // namespace
}  // namespace qm::vessa_sdk::impl
