// The shared matrix functions against numpy and scipy: inverses of random and singular matrices,
// decompositions of transforms composed by scipy's rotations, their application to points, the
// rotation part and the sign of the determinant.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "corelib/testing/file_test_support.h"
#include "nodes/xform_math.h"

namespace {

using namespace qm::math;

// Rows of numbers by tag: inv (3 x 3 matrix, numpy's inverse), srt and mirrored (unit quaternion
// x y z w, positive or signed scale, translation, point, the 4 x 4 row-vector matrix, the point
// through it), det (4 x 4 matrix, whether numpy's determinant is negative).
constexpr const char* kOracle = R"(
import sys
import numpy as np
from scipy.spatial.transform import Rotation
rng = np.random.default_rng(11)
out = open(sys.argv[1], "w")
def row(tag, *parts):
    out.write(tag + " " + " ".join(repr(float(x)) for p in parts for x in np.ravel(p)) + "\n")
for _ in range(25):
    m = rng.uniform(-4, 4, (3, 3))
    row("inv", m, np.linalg.inv(m))
for tag in ("srt", "mirrored"):
  for _ in range(25):
    q = Rotation.random(random_state=rng).as_quat()
    s = rng.uniform(0.2, 3, 3) * (rng.choice([-1, 1], 3) if tag == "mirrored" else 1)
    t = rng.uniform(-10, 10, 3)
    p = rng.uniform(-5, 5, 3)
    m = np.identity(4)
    m[:3, :3] = np.diag(s) @ Rotation.from_quat(q).as_matrix().T
    m[3, :3] = t
    row(tag, q, s, t, p, m, (np.append(p, 1) @ m)[:3])
for _ in range(25):
    m = rng.uniform(-2, 2, (4, 4))
    row("det", m, [np.linalg.det(m) < 0])
for _ in range(25):
    m = rng.uniform(-4, 4, (4, 4))
    row("inv4", m, np.linalg.inv(m))
)";

// Runs the script and groups its output lines by their first word. The exit code is checked with
// EXPECT because ASSERT cannot be used in a function that returns a value; the row counts asserted
// in the tests stop them when the output is incomplete.
std::map<std::string, std::vector<std::vector<double>>> oracleRows() {
    qm::testing::TempFolder folder;
    const std::string output = folder / "rows.txt";
    EXPECT_EQ(qm::testing::runPython(folder, kOracle, output), 0);
    std::map<std::string, std::vector<std::vector<double>>> rows;
    std::istringstream lines(qm::testing::readBytes(output));
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string tag;
        words >> tag;
        std::vector<double>& numbers = rows[tag].emplace_back();
        // Extraction fails at the end of the line, which ends the row. The script prints each
        // number with repr, whose digits read back as the same double, so the text costs no
        // precision.
        for (double number; words >> number;) numbers.push_back(number);
    }
    return rows;
}

// Copies in row-major order, the order in which np.ravel writes, so nothing is transposed. N
// appears only in the return type and must be given by the caller, and the row must hold N * N
// numbers from `first` on.
template <int N>
MatT<N, double> matrixAt(const std::vector<double>& numbers, size_t first) {
    MatT<N, double> matrix;
    for (int i = 0; i < N * N; ++i) matrix.m[i] = numbers[first + i];
    return matrix;
}
Vec3d vecAt(const std::vector<double>& numbers, size_t first) {
    return Vec3d(numbers[first], numbers[first + 1], numbers[first + 2]);
}

void expectNear(const Vec3d& a, const Vec3d& b, double tolerance) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}
// N is deduced from the arguments, so one function serves both matrix sizes. The tolerance is
// absolute and applies to each element.
template <int N>
void expectNear(const MatT<N, double>& a, const MatT<N, double>& b, double tolerance) {
    for (int i = 0; i < N * N; ++i) EXPECT_NEAR(a.m[i], b.m[i], tolerance) << "element " << i;
}

// Holds the script's rows for the whole suite, so Python runs once and not once per test. The
// tests of the plain XformMath suite do not use the fixture and need no script.
class XformMathOracle : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_rows = new auto(oracleRows()); }
    static void TearDownTestSuite() { delete s_rows; }
    // The map's operator[] adds an empty entry for a tag that was not written. The size then reads
    // 0 and the count assertion at the start of a test fails.
    static const std::vector<std::vector<double>>& rows(const char* tag) { return (*s_rows)[tag]; }
    inline static std::map<std::string, std::vector<std::vector<double>>>* s_rows = nullptr;
};

TEST_F(XformMathOracle, InverseAndInverseTransposeMatchNumpy) {
    // Without this count an empty set of rows would skip the loop and the test would pass without
    // comparing anything.
    ASSERT_EQ(rows("inv").size(), 25u);
    for (const std::vector<double>& row : rows("inv")) {
        // The input matrix takes numbers 0 to 8 of the row and numpy's inverse 9 to 17.
        const Mat3d matrix = matrixAt<3>(row, 0);
        const Mat3d expected = matrixAt<3>(row, 9);
        expectNear(inverse(matrix), expected, 1e-9);
        // Transposed by hand from numpy's result, so the expectation does not depend on the code
        // being tested.
        const Mat3d transposed(expected.m[0], expected.m[3], expected.m[6], expected.m[1],
                               expected.m[4], expected.m[7], expected.m[2], expected.m[5],
                               expected.m[8]);
        expectNear(inverseTranspose(matrix), transposed, 1e-9);
    }
}

// Each row holds 16 numbers of input followed by 16 of the inverse. The matrices are fully random,
// last column included, so terms that vanish for plain transforms are exercised as well.
TEST_F(XformMathOracle, FourByFourInverseMatchesNumpy) {
    ASSERT_EQ(rows("inv4").size(), 25u);
    for (const std::vector<double>& row : rows("inv4"))
        expectNear(inverse(matrixAt<4>(row, 0)), matrixAt<4>(row, 16), 1e-9);
}

TEST(XformMath, InverseOfSingularMatricesIsFinite) {
    // In the second matrix row two is twice row one, so all six upper minors are 0, and so is the
    // determinant. Only the clamp keeps the reciprocal finite.
    for (const Mat4d& matrix : {Mat4d(), Mat4d(1, 2, 3, 4, 2, 4, 6, 8, 0, 1, 1, 0, 0, 0, 0, 1)}) {
        for (double element : inverse(matrix).m) EXPECT_TRUE(std::isfinite(element));
    }
    // The last matrix is invertible, but its determinant of 1e-18 lies below the limit. The factor
    // is therefore 1e12, and the two small diagonal entries come out as 1e-9 * 1e12 = 1000.
    const Mat3d singular[] = {Mat3d(), Mat3d(1, 2, 3, 2, 4, 6, 0, 1, 1),
                              Mat3d(1, 0, 0, 0, 1e-9, 0, 0, 0, 1e-9)};
    for (const Mat3d& matrix : singular) {
        for (const Mat3d& result : {inverse(matrix), inverseTranspose(matrix)})
            for (double element : result.m) EXPECT_TRUE(std::isfinite(element));
    }
}

TEST_F(XformMathOracle, DecompositionsAndApplyMatchScipyTransforms) {
    ASSERT_EQ(rows("srt").size(), 25u);
    for (const std::vector<double>& row : rows("srt")) {
        // Row layout: quaternion 0 to 3, scale 4 to 6, translation 7 to 9, point 10 to 12, matrix
        // 13 to 28, moved point 29 to 31.
        const Quatd q(row[0], row[1], row[2], row[3]);
        const Vec3d s = vecAt(row, 4), t = vecAt(row, 7), point = vecAt(row, 10);
        const Mat4d matrix = matrixAt<4>(row, 13);
        const Vec3d moved = vecAt(row, 29);
        const Xformd parts = toXform(matrix);
        expectNear(parts.translation, t, 1e-9);
        expectNear(parts.scale, s, 1e-9);
        // The rotation is checked through the rebuilt matrix and never by comparing quaternions,
        // since q and -q stand for the same rotation.
        expectNear(toMat4(parts), matrix, 1e-9);
        expectNear(apply(parts, point), moved, 1e-9);
        expectNear(apply(Xformd(t, q, s), point), moved, 1e-9);
        // The quaternion is unnormalised on the way in: apply normalises it.
        expectNear(apply(Xformd(t, Quatd(2 * q.x, 2 * q.y, 2 * q.z, 2 * q.w), s), point), moved,
                   1e-9);
        // q comes from scipy with unit length, as rotate() requires. With no translation and a
        // scale of 1, apply() reduces to the same turn, here after a trip through toMat4 and
        // toXform.
        const Vec3d turned = rotate(q, point);
        const Mat4d unscaled = toMat4(Xformd(Vec3d(), q, Vec3d(1, 1, 1)));
        expectNear(turned, apply(toXform(unscaled), point), 1e-9);
        // Takes the rotation by the separate calls and through toXform; both must give the same
        // matrix.
        expectNear(toMat4(Xformd(Vec3d(), toQuat(rotation(matrix)), parts.scale)),
                   toMat4(Xformd(Vec3d(), parts.rotation, parts.scale)), 1e-9);
    }
}

// A mirrored transform does not decompose into its own parts (the scale's signs follow the rows'
// products), but applying the parts agrees with the matrix.
TEST_F(XformMathOracle, ApplyOfMirroredPartsMatchesScipyTransforms) {
    // The signs are drawn per axis, so a row may flip none, some or all of them. toXform is left
    // out, and the parts come straight from the script.
    ASSERT_EQ(rows("mirrored").size(), 25u);
    for (const std::vector<double>& row : rows("mirrored")) {
        const Quatd q(row[0], row[1], row[2], row[3]);
        // Xformd takes translation, rotation, scale, while the row stores the scale before the
        // translation, hence offset 7 before 4.
        expectNear(apply(Xformd(vecAt(row, 7), q, vecAt(row, 4)), vecAt(row, 10)), vecAt(row, 29),
                   1e-9);
    }
}

// The script writes numpy's comparison as 1.0 or 0.0 in number 16, after the matrix.
TEST_F(XformMathOracle, NegativeDeterminantMatchesNumpy) {
    ASSERT_EQ(rows("det").size(), 25u);
    for (const std::vector<double>& row : rows("det"))
        EXPECT_EQ(hasNegativeDeterminant(matrixAt<4>(row, 0)), row[16] != 0.0);
    // One flipped axis gives the determinant -1; the translation 5, 6, 7 has no influence on it.
    const Mat4d mirror(-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1);
    EXPECT_TRUE(hasNegativeDeterminant(mirror));
    EXPECT_FALSE(hasNegativeDeterminant(Mat4d(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1)));
    // The NaN reaches the determinant, for which >= 0 is false, so the matrix counts as mirrored.
    Mat4d nan = mirror;
    nan.m[0] = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(hasNegativeDeterminant(nan));
}

TEST(XformMath, RotationOfAZeroRowIsTheIdentity) {
    // Rows one and three could be divided by 2 and 3, but the zero row alone decides. The identity
    // is returned as written, without arithmetic, so the tolerance can be 0.
    const Mat4d zeroRow(2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 1, 2, 3, 1);
    expectNear(rotation(zeroRow), Mat3d(1, 0, 0, 0, 1, 0, 0, 0, 1), 0.0);
    // The row lengths are 2, 3 and 4. Dividing by them leaves the -1 in the second row, so the
    // sign stays in the rotation and not in the scale.
    const Mat4d scaled(0, 2, 0, 0, -3, 0, 0, 0, 0, 0, 4, 0, 1, 2, 3, 1);
    expectNear(rotation(scaled), Mat3d(0, 1, 0, -1, 0, 0, 0, 0, 1), 1e-15);
}

}  // namespace
