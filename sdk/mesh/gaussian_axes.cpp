/*
 * Derives box axes from the principal directions of a set of points. gaussianAxes builds the
 * covariance matrix about the mean, symmetricEigenvectors turns it diagonal in place while
 * gathering the rotations in `vectors`, and the first two columns go to axesFrom. The columns are
 * not sorted by eigenvalue, so their order says nothing about which direction is the longest.
 */
#include <cmath>
#include <utility>

#include "sdk/mesh/box_search.h"

namespace qm::vessa_sdk::impl::obb {

namespace {

// Sweeps of the Jacobi method; a symmetric 3 x 3 matrix converges in far fewer.
constexpr int kMaxSweeps = 64;

// The eigenvectors of the symmetric matrix `a` (destroyed) as the columns of `vectors`, by
// cyclic Jacobi rotations that zero each off-diagonal element in turn.
void symmetricEigenvectors(double a[3][3], double vectors[3][3]) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) vectors[i][j] = i == j ? 1 : 0;
    for (int sweep = 0; sweep < kMaxSweeps; ++sweep) {
        const double off = a[0][1] * a[0][1] + a[0][2] * a[0][2] + a[1][2] * a[1][2];
        const double diagonal = a[0][0] * a[0][0] + a[1][1] * a[1][1] + a[2][2] * a[2][2];
        // Both sums hold squares, so the sweeps end once the off-diagonal part is about 1e-15 of
        // the diagonal, whatever the scale of the points.
        if (off <= 1e-30 * diagonal || off == 0) return;
        for (int p = 0; p < 2; ++p) {
            for (int q = p + 1; q < 3; ++q) {
                if (a[p][q] == 0) continue;
                // The rotation angle's tangent t, the smaller root of t^2 + 2 theta t - 1 = 0.
                const double theta = (a[q][q] - a[p][p]) / (2 * a[p][q]);
                // Equal diagonal elements 2 and 2 with 1 beside them give theta 0 and t 1, a turn
                // of 45 degrees that leaves 1 and 3 on the diagonal.
                const double t =
                    (theta >= 0 ? 1.0 : -1.0) / (std::fabs(theta) + std::sqrt(theta * theta + 1));
                const double c = 1 / std::sqrt(t * t + 1);
                const double s = t * c;
                // Columns are turned first, then rows; only both together keep the matrix
                // symmetric and its eigenvalues unchanged.
                for (int k = 0; k < 3; ++k) {
                    const double akp = a[k][p], akq = a[k][q];
                    a[k][p] = c * akp - s * akq;
                    a[k][q] = s * akp + c * akq;
                }
                for (int k = 0; k < 3; ++k) {
                    const double apk = a[p][k], aqk = a[q][k];
                    a[p][k] = c * apk - s * aqk;
                    a[q][k] = s * apk + c * aqk;
                }
                for (int k = 0; k < 3; ++k) {
                    const double vkp = vectors[k][p], vkq = vectors[k][q];
                    vectors[k][p] = c * vkp - s * vkq;
                    vectors[k][q] = s * vkp + c * vkq;
                }
            }
        }
    }
}

}  // namespace

bool gaussianAxes(const std::vector<Vec3>& points, Axes& axes) {
    if (points.empty()) return false;
    Vec3 mean;
    for (const Vec3& p : points) mean = mean + p;
    mean = mean * (1.0 / static_cast<double>(points.size()));
    double covariance[3][3] = {};
    for (const Vec3& p : points) {
        const Vec3 d = p - mean;
        const double c[3] = {d.x, d.y, d.z};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) covariance[i][j] += c[i] * c[j];
    }
    for (auto& row : covariance)
        for (double& element : row) {
            element /= static_cast<double>(points.size());
            // A NaN or infinite coordinate, or an overflowing sum, ends here, before `axes` is
            // written.
            if (!std::isfinite(element)) return false;
        }
    double vectors[3][3];
    symmetricEigenvectors(covariance, vectors);
    // A single point has zero covariance, so the vectors stay the identity and the axes come from
    // x and y.
    const Vec3 first(vectors[0][0], vectors[1][0], vectors[2][0]);
    const Vec3 second(vectors[0][1], vectors[1][1], vectors[2][1]);
    axes = axesFrom(normalized(first), normalized(second));
    return true;
}

}  // namespace qm::vessa_sdk::impl::obb
