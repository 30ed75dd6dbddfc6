#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "corelib/test_support.h"
#include "corelib/testing/file_test_support.h"
#include "sdk/api/mesh_tools.h"
#include "sdk/testing/python_oracle_test_support.h"

namespace {

using qm::BufRef;
using qm::DataType;
using qm::math::Obbd;
using qm::vessa_sdk::computeObb;

using Points = std::vector<float>;

constexpr int64_t kThreshold = 128;

Obbd boxOf(const Points& points, int64_t threshold = kThreshold, DataType type = DataType::Pos3f) {
    return computeObb(
        BufRef{const_cast<float*>(points.data()), type, points.size() / 3, 0, 0, false}, threshold);
}

double volume(const Obbd& box) {
    return 8 * box.extent.x * box.extent.y * box.extent.z;
}

const double* axis(const Obbd& box, int k) {
    return box.frame.m + 4 * k;
}

// How far the farthest point lies outside the box (0 when all are inside).
double outside(const Obbd& box, const Points& points) {
    const double extent[3] = {box.extent.x, box.extent.y, box.extent.z};
    double worst = 0;
    for (size_t i = 0; i < points.size(); i += 3) {
        for (int k = 0; k < 3; ++k) {
            double d = 0;
            for (int c = 0; c < 3; ++c)
                d += axis(box, k)[c] * (points[i + c] - box.frame.m[12 + c]);
            worst = std::fmax(worst, std::fabs(d) - extent[k]);
        }
    }
    return worst;
}

double axisAlignedVolume(const Points& points) {
    double v = 1;
    for (int c = 0; c < 3; ++c) {
        float lower = points[c], upper = points[c];
        for (size_t i = c; i < points.size(); i += 3) {
            lower = std::fmin(lower, points[i]);
            upper = std::fmax(upper, points[i]);
        }
        v *= double(upper) - double(lower);
    }
    return v;
}

// A random rotation (rows the rotated axes), from a uniform unit quaternion.
struct Rotation {
    double r[3][3];
    explicit Rotation(std::mt19937& random) {
        std::normal_distribution<double> normal;
        double q[4], l = 0;
        for (double& c : q) {
            c = normal(random);
            l += c * c;
        }
        l = std::sqrt(l);
        const double x = q[0] / l, y = q[1] / l, z = q[2] / l, w = q[3] / l;
        const double m[3][3] = {
            {1 - 2 * (y * y + z * z), 2 * (x * y + w * z), 2 * (x * z - w * y)},
            {2 * (x * y - w * z), 1 - 2 * (x * x + z * z), 2 * (y * z + w * x)},
            {2 * (x * z + w * y), 2 * (y * z - w * x), 1 - 2 * (x * x + y * y)}};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) r[i][j] = m[i][j];
    }
    // The point with coordinates (a, b, c) along the rotated axes, moved by `centre`.
    void place(Points& points, double a, double b, double c, const double centre[3]) const {
        for (int k = 0; k < 3; ++k)
            points.push_back(float(a * r[0][k] + b * r[1][k] + c * r[2][k] + centre[k]));
    }
};

TEST(ComputeObb, RotatedCuboidsAreFoundExactly) {
    std::mt19937 random(11);
    std::uniform_real_distribution<double> unit(-1, 1), size(0.5, 3);
    for (int trial = 0; trial < 25; ++trial) {
        SCOPED_TRACE(trial);
        const Rotation rotation(random);
        const double half[3] = {size(random), size(random), size(random)};
        const double centre[3] = {5 * unit(random), 5 * unit(random), 5 * unit(random)};
        Points points;
        for (int corner = 0; corner < 8; ++corner)
            rotation.place(points, corner & 1 ? half[0] : -half[0], corner & 2 ? half[1] : -half[1],
                           corner & 4 ? half[2] : -half[2], centre);
        for (int inner = 0; inner < 100; ++inner)
            rotation.place(points, half[0] * unit(random), half[1] * unit(random),
                           half[2] * unit(random), centre);
        const Obbd box = boxOf(points);
        EXPECT_NEAR(volume(box) / (8 * half[0] * half[1] * half[2]), 1, 1e-5);
        EXPECT_LE(outside(box, points), 1e-5);
        // Each axis of the box is an axis of the cuboid, up to sign and order.
        for (int k = 0; k < 3; ++k) {
            double best = 0;
            for (int j = 0; j < 3; ++j) {
                double d = 0;
                for (int c = 0; c < 3; ++c) d += axis(box, k)[c] * rotation.r[j][c];
                best = std::fmax(best, std::fabs(d));
            }
            EXPECT_NEAR(best, 1, 1e-5) << "axis " << k;
        }
    }
}

// Random sets of points in a sheared, rotated blob: the search is never worse than the Gaussian
// box or the axis-aligned one, and within 1e-4 of a brute-force search in numpy.
TEST(ComputeObb, NoLargerThanOtherBoxesOrABruteForceSearch) {
    qm::testing::TempFolder folder;
    std::mt19937 random(5);
    std::normal_distribution<double> normal;
    for (int trial = 0; trial < 4; ++trial) {
        SCOPED_TRACE(trial);
        const Rotation rotation(random);
        const double centre[3] = {1, -2, 3};
        Points points;
        for (int i = 0; i < 40; ++i) {
            const double a = normal(random), b = normal(random), c = normal(random);
            rotation.place(points, 3 * a + b, b + 0.5 * c, 0.3 * c + 0.2 * a, centre);
        }
        const Obbd box = boxOf(points);
        EXPECT_LE(outside(box, points), 1e-5);
        EXPECT_LE(volume(box), volume(boxOf(points, 0)));
        EXPECT_LE(volume(box), axisAlignedVolume(points));
        const std::string path = folder / ("points" + std::to_string(trial));
        qm::vessa_sdk::testing::writeElements(path, points);
        const std::string oracle = qm::vessa_sdk::testing::pythonOracle("mesh/obb_oracle.py", path);
        ASSERT_FALSE(oracle.empty());
        EXPECT_LE(volume(box), std::stod(oracle) * (1 + 1e-4)) << oracle;
    }
}

bool sameBox(const Obbd& a, const Obbd& b) {
    for (int i = 0; i < 16; ++i)
        if (a.frame.m[i] != b.frame.m[i]) return false;
    return a.extent.x == b.extent.x && a.extent.y == b.extent.y && a.extent.z == b.extent.z;
}

// Up to the threshold the least box, above it the Gaussian fit: on points where they differ.
TEST(ComputeObb, ThresholdChoosesTheSearch) {
    std::mt19937 random(3);
    std::uniform_real_distribution<double> unit(-1, 1);
    const Rotation rotation(random);
    const double centre[3] = {0, 0, 0};
    Points points;
    // A flat box with more points near one corner, which pulls the Gaussian fit askew.
    for (int i = 0; i < 129; ++i) {
        const double u = unit(random), v = unit(random);
        rotation.place(points, i % 3 ? 0.7 + 0.3 * u : 2 * u, i % 3 ? 0.5 + 0.5 * v : v,
                       0.1 * unit(random), centre);
    }
    const Points first128(points.begin(), points.begin() + 128 * 3);
    const Obbd least = boxOf(first128, 128);
    EXPECT_TRUE(sameBox(least, boxOf(first128, 1000)));
    EXPECT_LT(volume(least), 0.95 * volume(boxOf(first128, 127)));
    EXPECT_TRUE(sameBox(boxOf(points, 128), boxOf(points, 0)));
    EXPECT_FALSE(sameBox(boxOf(points, 128), boxOf(points, 129)));
}

bool isIdentity(const Obbd& box) {
    for (int i = 0; i < 16; ++i)
        if (box.frame.m[i] != (i % 5 == 0 ? 1.0 : 0.0)) return false;
    return true;
}

TEST(ComputeObb, RefusedBuffersGiveTheEmptyBoxAndOneError) {
    const double doubles[6] = {1, 2, 3, 4, 5, 6};
    const struct {
        BufRef buffer;
        const char* error;
    } cases[] = {
        {BufRef{nullptr, DataType::Pos3f, 0, 0, 0, false}, "Empty buffer passed to computeObb."},
        {BufRef{const_cast<double*>(doubles), DataType::Vec3d, 2, 0, 0, false},
         "Incompatible buffer type (Vec3d) passed to computeObb."},
    };
    for (const auto& c : cases) {
        Obbd box;
        const std::string log =
            qm::testing::consoleOutputOf([&] { box = computeObb(c.buffer, kThreshold); });
        EXPECT_TRUE(isIdentity(box));
        EXPECT_EQ(box.extent.x + box.extent.y + box.extent.z, 0);
        EXPECT_NE(log.find(c.error), std::string::npos) << log;
        EXPECT_EQ(log.find("computeObb"), log.rfind("computeObb")) << log;
    }
}

// A point, a line and a plane: finite boxes with no depth along the missing axes.
TEST(ComputeObb, DegenerateSetsAreFinite) {
    std::mt19937 random(9);
    std::uniform_real_distribution<double> unit(-1, 1);
    const Rotation rotation(random);
    const double centre[3] = {2, 3, 4};
    const struct {
        const char* name;
        int flatAxes;
        double scale[3];
    } cases[] = {{"a point", 3, {0, 0, 0}}, {"a line", 2, {1, 0, 0}}, {"a plane", 1, {1, 2, 0}}};
    for (const auto& c : cases) {
        Points points;
        for (int i = 0; i < 30; ++i)
            rotation.place(points, c.scale[0] * unit(random), c.scale[1] * unit(random),
                           c.scale[2] * unit(random), centre);
        for (const int64_t threshold : {kThreshold, int64_t(0)}) {
            SCOPED_TRACE(std::string(c.name) + (threshold ? ", least box" : ", Gaussian fit"));
            const Obbd box = boxOf(points, threshold);
            for (const double element : box.frame.m) EXPECT_TRUE(std::isfinite(element));
            const double extent[3] = {box.extent.x, box.extent.y, box.extent.z};
            int flat = 0;
            for (const double e : extent) {
                EXPECT_TRUE(std::isfinite(e));
                flat += e < 1e-5;
            }
            EXPECT_EQ(flat, c.flatAxes);
            EXPECT_LE(outside(box, points), 1e-5);
        }
    }
}

TEST(ComputeObb, NonFinitePointsKeepTheUnitBox) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const int64_t threshold : {kThreshold, int64_t(0)}) {
        const Obbd box = boxOf({0, 0, 0, 1, 2, 3, nan, 0, 0, 4, 4, 4}, threshold);
        EXPECT_TRUE(isIdentity(box));
        EXPECT_EQ(box.extent.x * box.extent.y * box.extent.z, 1);
    }
}

}  // namespace
