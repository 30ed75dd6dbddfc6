/*
 * Checks the helper functions of the vector, matrix and box types against hand-worked results.
 * EXPECT_EQ on a whole math value goes through the tolerant operator==, which sees neither the
 * sign of a zero nor a tiny change, so the tests turn to signbit, memcmp or single components
 * where those matter.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "corelib/math_types.h"

namespace qm::math {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

TEST(VectorOperations, NearlyEqualAtTheTolerance) {
    EXPECT_TRUE(Vec3d::nearlyEqual(Vec3d(1, 0, 0), Vec3d(1 - 1e-13, 0, 0)));
    // A difference of exactly 1e-12 already counts as unequal, and a NaN is not even nearly equal
    // to itself.
    EXPECT_FALSE(Vec3d::nearlyEqual(Vec3d(0, 1e-12, 0), Vec3d(0, 0, 0)));
    EXPECT_FALSE(Vec3d::nearlyEqual(Vec3d(kNaN, 0, 0), Vec3d(kNaN, 0, 0)));
}

TEST(VectorOperations, SignBitsAndProducts) {
    const Vec3d negated = Vec3d::negate(Vec3d(0, -2, 3));
    // -0.0 and 0.0 compare equal, so only the sign bit shows that the zero was negated too.
    EXPECT_TRUE(std::signbit(negated.x));
    EXPECT_EQ(negated, Vec3d(-0.0, 2, -3));
    const Vec3d magnitude = Vec3d::abs(Vec3d(-0.0, -2, 3));
    EXPECT_FALSE(std::signbit(magnitude.x));
    EXPECT_EQ(magnitude, Vec3d(0, 2, 3));
    EXPECT_EQ(Vec3d::cross(Vec3d(1, 0, 0), Vec3d(0, 1, 0)), Vec3d(0, 0, 1));
    EXPECT_EQ(Vec3d::normalized(Vec3d(0, 3, 4)), Vec3d(0, 0.6000000000000001, 0.8));
    // 0.1f widened to double is about 1.5e-9 away from 0.1, far beyond the tolerance, so the
    // expected value must be widened from float as well.
    EXPECT_EQ(Vec3d::fromFloat(0.1f, 2, 3), Vec3d(double(0.1f), 2, 3));
    EXPECT_EQ(RgbaT<double>::fromRgb(0.5, 0.25, 1), RgbaT<double>(0.5, 0.25, 1, 1));
}

TEST(MatrixOperations, BuildersTable) {
    // Sixteen different values, so that a misplaced element shows.
    const Mat4d m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    EXPECT_EQ(Mat4d::transpose(m), Mat4d(1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 4, 8, 12, 16));
    EXPECT_EQ(Mat4d::mul3(m, Mat3d(1, 0, 0, 0, 1, 0, 0, 0, 1)), m);
    // Swapping rows 0 and 1 through R.
    EXPECT_EQ(Mat4d::mul3(m, Mat3d(0, 1, 0, 1, 0, 0, 0, 0, 1)),
              Mat4d(5, 6, 7, 8, 1, 2, 3, 4, 9, 10, 11, 12, 13, 14, 15, 16));
    EXPECT_EQ(Mat4d::fromAxes({1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}),
              Mat4d(1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 1));
    EXPECT_EQ(Mat4d::scale(2, 3, 4), Mat4d(2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1));
    EXPECT_EQ(Mat4d::translation(2, 3, 4), Mat4d(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 2, 3, 4, 1));
    EXPECT_EQ(Mat4d::copy(m), m);
    EXPECT_EQ(Mat4d::copyOrZero(&m), m);
    EXPECT_EQ(Mat4d::copyOrZero(nullptr), Mat4d());
    EXPECT_EQ(m * Mat4d::scale(1, 1, 1), m);
}

// Only a zero or non-finite determinant is floored; any other keeps its size and sign.
TEST(MatrixOperations, InverseDeterminantTable) {
    struct Case {
        const char* name;
        Mat4d matrix;
        double firstDiagonal;
    };
    const Case cases[] = {
        {"uniform 1e-6", Mat4d::scale(1e-6, 1e-6, 1e-6), 1e6},
        {"mirrored 1e-6", Mat4d::scale(-1e-6, 1e-6, 1e-6), -1e6},
        {"mirrored unit", Mat4d::scale(-1, 1, 1), -1},
        {"singular: over +1e-12", Mat4d(1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1), 0},
    };
    for (const Case& c : cases) {
        const Mat4d inverse = Mat4d::inverse(c.matrix);
        EXPECT_DOUBLE_EQ(inverse.m[0], c.firstDiagonal) << c.name;
        for (double v : inverse.m) EXPECT_TRUE(std::isfinite(v)) << c.name;
    }
    // The singular matrix: the adjugate over 1e-12 (the y row and column are 0 there).
    const Mat4d singular = Mat4d::inverse(cases[3].matrix);
    EXPECT_DOUBLE_EQ(singular.m[5], 1e12);
    // The NaN determinant is replaced, but the NaN entry also goes into cofactors such as the one
    // for m[5], so it survives there, while m[0] is a finite 1e12.
    const Mat4d broken = Mat4d::inverse(Mat4d(kNaN, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1));
    EXPECT_TRUE(std::any_of(broken.m, broken.m + 16, [](double v) { return std::isnan(v); }));
}

TEST(BoxOperations, EnsureExtentTable) {
    struct Case {
        const char* name;
        Aabbf box;
        bool changed;
    };
    // The infinite box has no extent in y and z either, yet stays untouched, because one
    // non-finite corner ends ensureExtent before it widens an axis.
    const Case cases[] = {
        {"wide box", {{0, 0, 0}, {1, 1, 1}}, false},
        {"NaN box", {{float(kNaN), 0, 0}, {1, 1, 1}}, false},
        {"infinite box", {{-kInf, 0, 0}, {kInf, 0, 0}}, false},
    };
    for (const Case& c : cases) {
        Aabbf box = c.box;
        box.ensureExtent();
        // Compared bytewise: a NaN box is never == to itself, and a widening by 1e-16 would vanish
        // within the float tolerance of 1e-5.
        EXPECT_EQ(std::memcmp(&box, &c.box, sizeof box) != 0, c.changed) << c.name;
    }
}

TEST(BoxOperations, EnsureExtentWidensDegenerateAxesOnly) {
    Aabbf box({0, 0, 0}, {1, 0, 1});
    box.ensureExtent();
    EXPECT_EQ(box.min.x, 0);
    EXPECT_EQ(box.max.z, 1);
    // One step of 1e-16 each way already shows.
    EXPECT_EQ(box.min.y, -1e-16f);
    EXPECT_EQ(box.max.y, 1e-16f);
    // A point far enough out needs several doublings before the subtraction shows the span.
    Aabbf point({0, 0, 1}, {1, 1, 1});
    point.ensureExtent();
    EXPECT_GE(point.max.z - point.min.z, 1e-16f);
    // Floats lie twice as dense just below 1 as just above it, so the lower corner is the first to
    // move, once the step exceeds about 3e-8.
    EXPECT_LT(point.min.z, 1.0f);
    // Far from the origin the doubling would need more than 64 steps to show: it stops.
    Aabbf far({1e30f, 0, 0}, {1e30f, 1, 1});
    // The last step is 1e-16 * 2^63, about 922, while neighbouring floats near 1e30 are about
    // 7.6e22 apart, so each step rounds away and the x axis keeps its zero width.
    far.ensureExtent();
    EXPECT_EQ(far.min.x, 1e30f);
    EXPECT_EQ(far.max.x, 1e30f);
}

}  // namespace
}  // namespace qm::math
