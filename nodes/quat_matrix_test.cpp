/*
 * Compares rotationMatrix and hamiltonProduct with Imath on a shared table of axis-angle turns.
 * imathTurn builds each quaternion in Imath and fromImath reorders it for the functions under
 * test, so both sides start from the same numbers. The zero quaternion is checked by itself,
 * against exact ones and zeros.
 */
#include "nodes/quat_matrix.h"

#include <Imath/ImathQuat.h>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

namespace {

using namespace qm::math;

struct TurnCase {
    const char* name;
    Imath::V3d axis;
    double angle;
};

const TurnCase kTurns[] = {
    {"none", {0, 0, 1}, 0.0},
    {"small about a skew axis", {1, 2, 3}, 0.3},
    {"large about a skew axis", {-1, 0.5, 2}, 2.5},
    {"half turn about x", {1, 0, 0}, std::numbers::pi},
    {"negative about -z", {0, 0, -1}, -1.2},
};

Imath::Quatd imathTurn(const TurnCase& c) {
    Imath::Quatd q;
    q.setAxisAngle(c.axis.normalized(), c.angle);
    return q;
}

// Imath holds the scalar part apart as r; it goes last here, as Quatd expects.
Quatd fromImath(const Imath::Quatd& q) {
    return Quatd(q.v.x, q.v.y, q.v.z, q.r);
}

// m is flat and row-major, so element [1][2] is m[5]; swapping the indices would compare with the
// inverse rotation.
void expectNear(const Mat3d& actual, const Imath::M33d& expected) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(actual.m[i * 3 + j], expected[i][j], 1e-12)
                << "element [" << i << "][" << j << "]";
}

// Any length stands for the same rotation: a quaternion scaled up or down gives the unit one's
// matrix, not a scaled or sheared one.
TEST(QuatMatrix, RowsAreImathsMatrixOfTheNormalisedQuaternion) {
    for (const TurnCase& c : kTurns) {
        SCOPED_TRACE(c.name);
        const Imath::Quatd q = imathTurn(c);
        for (double length : {1.0, 3.5, 0.01}) {
            SCOPED_TRACE(length);
            expectNear(rotationMatrix(fromImath(q * length)), q.toMatrix33());
        }
    }
}

TEST(QuatMatrix, ZeroQuaternionGivesTheIdentity) {
    const Mat3d m = rotationMatrix(Quatd());
    // The indices divisible by 4, which are 0, 4 and 8, form the diagonal.
    for (int i = 0; i < 9; ++i) EXPECT_EQ(m.m[i], i % 4 == 0 ? 1.0 : 0.0) << i;
}

TEST(QuatMatrix, HamiltonProductIsImathsProduct) {
    // All 25 ordered pairs run, so two different turns are multiplied in both orders. Swapped
    // operands would show where the axes are not parallel, as the product does not commute there.
    for (const TurnCase& a : kTurns)
        for (const TurnCase& b : kTurns) {
            SCOPED_TRACE(std::string(a.name) + " ⊗ " + b.name);
            const Imath::Quatd expected = imathTurn(a) * imathTurn(b);
            const Quatd product = hamiltonProduct(fromImath(imathTurn(a)), fromImath(imathTurn(b)));
            EXPECT_NEAR(product.x, expected.v.x, 1e-15);
            EXPECT_NEAR(product.y, expected.v.y, 1e-15);
            EXPECT_NEAR(product.z, expected.v.z, 1e-15);
            EXPECT_NEAR(product.w, expected.r, 1e-15);
        }
}

}  // namespace
