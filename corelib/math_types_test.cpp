/*
 * Holds the math types to a common contract: gap-free layout, all-zero default, constructor
 * arguments in memory order, and equality that looks at each component with its tolerance. The
 * template row runs the generic checks for one type and stores plain results in a MathTypeRow;
 * mathTypes collects the rows, and most tests just loop over that table and read one group of
 * fields. A type is covered by these loops only once it has a row. Separate tables pin the byte
 * offsets of named members and the limits of the tolerance.
 */
#include "corelib/math_types.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <type_traits>
#include <vector>

namespace {

using namespace qm::math;

// One row per math type: the layout the table promises beside what the compiler built, and the
// results of the generic checks run on that type.
struct MathTypeRow {
    const char* name;
    // The expected figures are written by hand in the table; size, align, components and
    // componentSize below are what the compiler reports.
    std::size_t expectedSize;
    std::size_t expectedComponents;
    std::size_t expectedComponentSize;
    std::size_t size;
    std::size_t align;
    std::size_t components;
    std::size_t componentSize;
    // Both trivially copyable and standard layout: the first is what std::bit_cast in components
    // and fromComponents needs, the second what offsetof relies on.
    bool trivial;
    bool valueInitIsZero;
    bool builtInOrder;        // built from 1, 2, 3 ... the components read back 1, 2, 3 ...
    int ignoredComponent;     // a component whose change equality misses, -1 when none
    int overStrictComponent;  // a float component unequal within tolerance, -1 when none
};

// The components 1, 2, 3 and so on. All differ and none is zero, so a swapped, dropped or unset
// component shows; the largest type here has 19, which fits even 8-bit channels.
template <class V>
ComponentArray<V> counting() {
    ComponentArray<V> values{};
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<typename V::Component>(i + 1);
    return values;
}

// Changes one component at a time and returns the index of the first whose change operator== does
// not notice.
template <class V>
int ignoredComponent() {
    using C = typename V::Component;
    const ComponentArray<V> base = counting<V>();
    for (std::size_t i = 0; i < base.size(); ++i) {
        ComponentArray<V> changed = base;
        if constexpr (std::is_floating_point_v<C>) {
            // Twice the tolerance, not just above it, leaves room for rounding: near 19 floats are
            // about 1.9e-6 apart, so the 2e-5 added there still arrives as well over 1e-5.
            changed[i] += 2 * componentTolerance<C>;
        } else {
            // Integers have no tolerance, so the smallest possible change must already count.
            changed[i] += 1;
        }
        if (fromComponents<V>(base) == fromComponents<V>(changed)) return static_cast<int>(i);
    }
    return -1;
}

// The counterpart of ignoredComponent: a change of half the tolerance must still compare equal.
// Integer types have nothing to test here and give -1.
template <class V>
int overStrictComponent() {
    using C = typename V::Component;
    if constexpr (std::is_floating_point_v<C>) {
        const ComponentArray<V> base = counting<V>();
        for (std::size_t i = 0; i < base.size(); ++i) {
            ComponentArray<V> changed = base;
            // Near 19 the 5e-6 is rounded to about 5.7e-6, still below the limit of 1e-5.
            changed[i] += componentTolerance<C> / 2;
            if (fromComponents<V>(base) != fromComponents<V>(changed)) return static_cast<int>(i);
        }
    }
    return -1;
}

// Runs the checks for V. The caller must build builtFromCounting through the type's own
// constructor from 1, 2, 3 and so on, since that value is the only evidence for builtInOrder; the
// other results depend on V alone.
template <class V>
MathTypeRow row(const char* name, std::size_t size, std::size_t count, std::size_t componentSize,
                const V& builtFromCounting) {
    // Two component arrays are compared by std::array's own ==, which is exact, so the zero and
    // order checks do not profit from the math tolerance.
    const ComponentArray<V> zero{};
    // The values fill MathTypeRow by position. Several neighbours share the type std::size_t, so
    // reordering the fields without reordering this list would compile and mix up the results.
    return {name,
            size,
            count,
            componentSize,
            sizeof(V),
            alignof(V),
            componentCount<V>,
            sizeof(typename V::Component),
            std::is_trivially_copyable_v<V> && std::is_standard_layout_v<V>,
            components(V{}) == zero,
            components(builtFromCounting) == counting<V>(),
            ignoredComponent<V>(),
            overStrictComponent<V>()};
}

using Mat16f = std::array<float, 16>;

const std::vector<MathTypeRow>& mathTypes() {
    // Built on the first call and shared by the tests afterwards. Nested types count straight
    // through their parts: an Xformf takes 1 to 3 as translation, 4 to 7 as rotation and 8 to 10
    // as scale.
    static const std::vector<MathTypeRow> rows = {
        row("Vec2f", 8, 2, 4, Vec2f(1, 2)),
        row("Vec2d", 16, 2, 8, Vec2d(1, 2)),
        row("Vec2i", 8, 2, 4, Vec2i(1, 2)),
        row("Vec2u", 8, 2, 4, Vec2u(1, 2)),
        row("Vec3f", 12, 3, 4, Vec3f(1, 2, 3)),
        row("Vec3d", 24, 3, 8, Vec3d(1, 2, 3)),
        row("Vec3i", 12, 3, 4, Vec3i(1, 2, 3)),
        row("Vec3u", 12, 3, 4, Vec3u(1, 2, 3)),
        row("Vec4f", 16, 4, 4, Vec4f(1, 2, 3, 4)),
        row("Vec4d", 32, 4, 8, Vec4d(1, 2, 3, 4)),
        row("Vec4i", 16, 4, 4, Vec4i(1, 2, 3, 4)),
        row("Vec4u", 16, 4, 4, Vec4u(1, 2, 3, 4)),
        row("Pos2f", 8, 2, 4, Pos2f(1, 2)),
        row("Pos2d", 16, 2, 8, Pos2d(1, 2)),
        row("Pos2i", 8, 2, 4, Pos2i(1, 2)),
        row("Pos3f", 12, 3, 4, Pos3f(1, 2, 3)),
        row("Pos3d", 24, 3, 8, Pos3d(1, 2, 3)),
        row("Pos3i", 12, 3, 4, Pos3i(1, 2, 3)),
        row("Quatf", 16, 4, 4, Quatf(1, 2, 3, 4)),
        row("Quatd", 32, 4, 8, Quatd(1, 2, 3, 4)),
        row("Rgbf", 12, 3, 4, Rgbf(1, 2, 3)),
        row("Rgbd", 24, 3, 8, Rgbd(1, 2, 3)),
        row("Rgb8", 3, 3, 1, Rgb8(1, 2, 3)),
        row("Rgbaf", 16, 4, 4, Rgbaf(1, 2, 3, 4)),
        row("Rgbad", 32, 4, 8, Rgbad(1, 2, 3, 4)),
        row("Rgba8", 4, 4, 1, Rgba8(1, 2, 3, 4)),
        row("Mat3f", 36, 9, 4, Mat3f(1, 2, 3, 4, 5, 6, 7, 8, 9)),
        row("Mat3d", 72, 9, 8, Mat3d(1, 2, 3, 4, 5, 6, 7, 8, 9)),
        row("Mat3i", 36, 9, 4, Mat3i(1, 2, 3, 4, 5, 6, 7, 8, 9)),
        row("Mat4f", 64, 16, 4, Mat4f(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16)),
        row("Mat4d", 128, 16, 8, Mat4d(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16)),
        row("Mat4i", 64, 16, 4, Mat4i(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16)),
        row("Xformf", 40, 10, 4, Xformf({1, 2, 3}, {4, 5, 6, 7}, {8, 9, 10})),
        row("Xformd", 80, 10, 8, Xformd({1, 2, 3}, {4, 5, 6, 7}, {8, 9, 10})),
        row("Xformi", 40, 10, 4, Xformi({1, 2, 3}, {4, 5, 6, 7}, {8, 9, 10})),
        row("Aabbf", 24, 6, 4, Aabbf({1, 2, 3}, {4, 5, 6})),
        row("Aabbd", 48, 6, 8, Aabbd({1, 2, 3}, {4, 5, 6})),
        row("Aabbi", 24, 6, 4, Aabbi({1, 2, 3}, {4, 5, 6})),
        row("Obbf", 76, 19, 4,
            Obbf({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, {17, 18, 19})),
        row("Obbd", 152, 19, 8,
            Obbd({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, {17, 18, 19})),
        row("Obbi", 76, 19, 4,
            Obbi({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, {17, 18, 19})),
        row("Hsvf", 12, 3, 4, Hsvf(1, 2, 3)),
        row("Hsvd", 24, 3, 8, Hsvd(1, 2, 3)),
        row("Hslf", 12, 3, 4, Hslf(1, 2, 3)),
        row("Hsld", 24, 3, 8, Hsld(1, 2, 3)),
        row("RegionT<int>", 16, 4, 4, RegionT<int>({1, 2}, {3, 4})),
        row("Argb8", 4, 1, 4, Argb8(1)),
        row("ColorRef", 4, 1, 4, ColorRef(1)),
    };
    return rows;
}

TEST(MathTypes, LayoutIsGapFreeRunOfComponents) {
    for (const MathTypeRow& t : mathTypes()) {
        SCOPED_TRACE(t.name);
        EXPECT_EQ(t.size, t.expectedSize);
        // The count is derived from sizeof, so padding would show up as extra components: a Vec3d
        // padded to 32 bytes would count 4 instead of 3.
        EXPECT_EQ(t.components, t.expectedComponents);
        EXPECT_EQ(t.componentSize, t.expectedComponentSize);
        EXPECT_EQ(t.size, t.components * t.componentSize);
        // No type asks for more alignment than its component, so a Vec4f needs 4 bytes, not 16,
        // and can start at any float in a buffer.
        EXPECT_EQ(t.align, t.componentSize);
        EXPECT_TRUE(t.trivial);
    }
}

TEST(MathTypes, ValueInitialisedIsAllZero) {
    for (const MathTypeRow& t : mathTypes()) {
        SCOPED_TRACE(t.name);
        EXPECT_TRUE(t.valueInitIsZero);
    }
    // Not the identity: a zero quaternion and a zero matrix.
    EXPECT_EQ(components(Quatd{}), (ComponentArray<Quatd>{0, 0, 0, 0}));
    EXPECT_EQ(components(Mat4d{}), ComponentArray<Mat4d>{});
}

TEST(MathTypes, ConstructorArgumentsFollowMemoryOrder) {
    for (const MathTypeRow& t : mathTypes()) {
        SCOPED_TRACE(t.name);
        // This reads memory only and knows no member names: if a constructor and the member order
        // changed together, it would still pass. The offset test below ties names to places.
        EXPECT_TRUE(t.builtInOrder);
    }
}

TEST(MathTypes, NamedMembersSitWhereTheTableSays) {
    // Offsets are in bytes. In Xformd the translation takes 3 * 8 = 24, so rotation starts at 24,
    // its w lies 3 * 8 further at 48, and scale follows the four doubles at 24 + 32 = 56.
    struct Case {
        const char* member;
        std::size_t offset;
        std::size_t expected;
    };
    const Case cases[] = {
        {"Vec4d.w", offsetof(Vec4d, w), 24},
        {"Quatf.w (scalar last)", offsetof(Quatf, w), 12},
        {"Rgba8.a", offsetof(Rgba8, a), 3},
        {"Hsld.l", offsetof(Hsld, l), 16},
        {"Mat4d translation m[12]", offsetof(Mat4d, m) + 12 * sizeof(double), 96},
        {"Xformd.translation", offsetof(Xformd, translation), 0},
        {"Xformd.rotation", offsetof(Xformd, rotation), 24},
        {"Xformd.rotation.w", offsetof(Xformd, rotation) + offsetof(Quatd, w), 48},
        {"Xformd.scale", offsetof(Xformd, scale), 56},
        {"Aabbf.min", offsetof(Aabbf, min), 0},
        {"Aabbf.max", offsetof(Aabbf, max), 12},
        {"Obbd.frame", offsetof(Obbd, frame), 0},
        {"Obbd.extent", offsetof(Obbd, extent), 128},
        {"RegionT<int>.size", offsetof(RegionT<int>, size), 0},
        {"RegionT<int>.offset", offsetof(RegionT<int>, offset), 8},
    };
    for (const Case& c : cases) EXPECT_EQ(c.offset, c.expected) << c.member;
}

TEST(MathEquality, EveryComponentTakesPart) {
    for (const MathTypeRow& t : mathTypes()) {
        SCOPED_TRACE(t.name);
        // -1 means that no component failed; any other value is the index of the first that did,
        // which the failure message then shows.
        EXPECT_EQ(t.ignoredComponent, -1);
        EXPECT_EQ(t.overStrictComponent, -1);
    }
}

TEST(MathEquality, ToleranceTable) {
    struct Case {
        const char* what;
        bool equal;
        bool expected;
    };
    Mat4f shifted;
    // Each component is off by about 2e-6. Together that is some 3.2e-5, more than the tolerance,
    // yet the matrices must be equal, because differences are judged one by one and never summed.
    for (int i = 0; i < 16; ++i) shifted.m[i] = static_cast<float>(i) + 2e-6f;
    Mat4f oneOff;
    // Differs from the zero matrix by exactly the tolerance, in a component away from the ends,
    // and that one must be enough to make the matrices unequal.
    oneOff.m[7] = 1e-5f;
    const Mat16f counting16 = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    // An array of 16 floats has the size and layout of a Mat4f, so the bits can be taken over
    // directly.
    const Mat4f base = std::bit_cast<Mat4f>(counting16);
    const Mat4d frame(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);

    // The comparisons run while the table is being built; the loop below only checks their stored
    // results. Float literals are rounded first: 1.00001f is 84 steps of about 1.19e-7 above 1,
    // hence the 1.00136e-5, while 1.000009f stays near 9e-6.
    const Case cases[] = {
        {"Vec3f within 1e-5", Vec3f(1, 2, 3) == Vec3f(1.000009f, 2, 3), true},
        {"Vec3f at 1.00136e-5", Vec3f(1, 2, 3) == Vec3f(1.00001f, 2, 3), false},
        {"Vec3d within 1e-12", Vec3d(1, 2, 3) == Vec3d(1 + 9e-13, 2, 3), true},
        {"Vec3d at 2e-12", Vec3d(1, 2, 3) == Vec3d(1 + 2e-12, 2, 3), false},
        {"Vec3i exact", Vec3i(1, 2, 3) == Vec3i(1, 2, 3), true},
        {"Vec3i one apart", Vec3i(1, 2, 3) == Vec3i(1, 2, 4), false},
        {"Vec2u one apart", Vec2u(7, 0xffffffffu) == Vec2u(7, 0xfffffffeu), false},
        {"Rgba8 alpha differs", Rgba8(10, 20, 30, 40) == Rgba8(10, 20, 30, 41), false},
        {"Rgba8 red differs", Rgba8(10, 20, 30, 40) == Rgba8(11, 20, 30, 40), false},
        {"Aabbd same min, other max", Aabbd({0, 0, 0}, {1, 1, 1}) == Aabbd({0, 0, 0}, {1, 1, 2}),
         false},
        {"Obbf same frame, other extent",
         Obbf(std::bit_cast<Mat4f>(counting16), {1, 1, 1}) ==
             Obbf(std::bit_cast<Mat4f>(counting16), {1, 1, 1.5f}),
         false},
        {"Obbd same frame and extent", Obbd(frame, {1, 2, 3}) == Obbd(frame, {1, 2, 3}), true},
        {"Mat4f 2e-6 in every component", base == shifted, true},
        {"Mat4f one component 1e-5", Mat4f{} == oneOff, false},
        {"Xformd rotation w differs",
         Xformd({0, 0, 0}, {0, 0, 0, 1}, {1, 1, 1}) == Xformd({0, 0, 0}, {0, 0, 0, 0.5}, {1, 1, 1}),
         false},
        {"Argb8 whole value", Argb8(0x11223344u) == Argb8(0x11223344u), true},
        {"ColorRef top byte differs", ColorRef(0x11223344u) == ColorRef(0x12223344u), false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.equal, c.expected) << c.what;
}

TEST(MathEquality, DifferenceEqualToToleranceCountsAsDifferent) {
    // Measured from 0 because the difference is then exactly the constant. Around 1 the sum would
    // be rounded and miss the limit itself.
    EXPECT_FALSE(componentsEqual(0.0f, 1e-5f));
    EXPECT_FALSE(componentsEqual(0.0, 1e-12));
    EXPECT_TRUE(componentsEqual(0.0f, 9.9e-6f));
    EXPECT_TRUE(componentsEqual(-1e-12 / 2, 0.0));
    // Signs do not matter: both orders see the same absolute difference.
    EXPECT_FALSE(componentsEqual(1e-5f, 0.0f));
    EXPECT_FALSE(componentsEqual(-2e-12, 0.0));
}

TEST(MathEquality, IsNotTransitive) {
    // The neighbours are about 6e-6 apart, within 1e-5, but a and c are about 1.2e-5 apart. Equal
    // values therefore form no groups, and code that sorts, hashes or removes duplicates must not
    // rely on this ==.
    const Vec3f a(1, 0, 0), b(1.000006f, 0, 0), c(1.000012f, 0, 0);
    EXPECT_TRUE(a == b);
    EXPECT_TRUE(b == c);
    EXPECT_FALSE(a == c);
}

}  // namespace
