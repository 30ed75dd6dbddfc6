#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <thread>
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

// Cuboids given by their corners, by corners and inner points, and by points on their faces
// (many coplanar and collinear vertices): the least box is the cuboid.
TEST(ComputeObb, RotatedCuboidsAreFoundExactly) {
    std::mt19937 random(11);
    std::uniform_real_distribution<double> unit(-1, 1), size(0.5, 3);
    const struct {
        const char* name;
        int inner, onFaces;
    } cases[] = {{"corners", 0, 0}, {"corners and inner points", 100, 0}, {"faces", 0, 60}};
    for (const auto& c : cases) {
        for (int trial = 0; trial < 25; ++trial) {
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(trial));
            const Rotation rotation(random);
            const double half[3] = {size(random), size(random), size(random)};
            const double centre[3] = {5 * unit(random), 5 * unit(random), 5 * unit(random)};
            Points points;
            for (int corner = 0; corner < 8; ++corner)
                rotation.place(points, corner & 1 ? half[0] : -half[0],
                               corner & 2 ? half[1] : -half[1], corner & 4 ? half[2] : -half[2],
                               centre);
            for (int i = 0; i < c.inner + c.onFaces; ++i) {
                double at[3] = {half[0] * unit(random), half[1] * unit(random),
                                half[2] * unit(random)};
                if (i >= c.inner) at[i % 3] = i % 2 ? half[i % 3] : -half[i % 3];
                rotation.place(points, at[0], at[1], at[2], centre);
            }
            const Obbd box = boxOf(points);
            EXPECT_NEAR(volume(box) / (8 * half[0] * half[1] * half[2]), 1, 1e-5);
            EXPECT_LE(outside(box, points), 1e-5);
            // Each axis of the box is an axis of the cuboid, up to sign and order.
            for (int k = 0; k < 3; ++k) {
                double best = 0;
                for (int j = 0; j < 3; ++j) {
                    double d = 0;
                    for (int e = 0; e < 3; ++e) d += axis(box, k)[e] * rotation.r[j][e];
                    best = std::fmax(best, std::fabs(d));
                }
                EXPECT_NEAR(best, 1, 1e-5) << "axis " << k;
            }
        }
    }
}

// The product of the box's sides that are not flat: its volume, or for a flat set the area
// of its rectangle, for a straight one its length.
double sizeOf(const Obbd& box) {
    const double sides[3] = {2 * box.extent.x, 2 * box.extent.y, 2 * box.extent.z};
    const double longest = std::fmax(sides[0], std::fmax(sides[1], sides[2]));
    double size = 1;
    for (const double side : sides)
        if (side > 1e-5 * longest) size *= side;
    return longest > 0 ? size : 0;
}

// Random clouds of 4 to 128 points (sheared blobs, filled boxes, shells with every point on
// the hull), a cloud of repeated points, a flat and a straight one: the box is never more
// than 1e-4 above the least box that a brute-force search in numpy finds, nor larger than
// the Gaussian box or (for solid sets) the axis-aligned one. A flat set's box is measured by
// its rectangle, whose thickness is rounding.
TEST(ComputeObb, NoLargerThanOtherBoxesOrABruteForceSearch) {
    qm::testing::TempFolder folder;
    std::mt19937 random(5);
    std::normal_distribution<double> normal;
    std::uniform_real_distribution<double> unit(-1, 1);
    enum Shape { Blob, Filled, Shell, Repeated, Flat, Straight };
    const struct {
        Shape shape;
        int count;
    } cases[] = {{Blob, 4},      {Filled, 5}, {Shell, 6},    {Blob, 8},    {Filled, 12},
                 {Shell, 20},    {Blob, 32},  {Filled, 64},  {Shell, 128}, {Blob, 128},
                 {Repeated, 60}, {Flat, 40},  {Straight, 20}};
    std::vector<Points> sets;
    std::string paths;
    for (const auto& c : cases) {
        const Rotation rotation(random);
        const double centre[3] = {10 * unit(random), 10 * unit(random), 10 * unit(random)};
        Points points;
        std::vector<double> distinct;
        for (int i = 0; i < c.count; ++i) {
            double a = normal(random), b = normal(random), d = normal(random);
            switch (c.shape) {
                case Blob:
                    rotation.place(points, 3 * a + b, b + 0.5 * d, 0.3 * d + 0.2 * a, centre);
                    break;
                case Filled:
                    rotation.place(points, 3 * unit(random), 2 * unit(random), unit(random),
                                   centre);
                    break;
                case Shell: {
                    const double l = std::sqrt(a * a + b * b + d * d);
                    rotation.place(points, 3 * a / l, 2 * b / l, d / l, centre);
                    break;
                }
                case Repeated:
                    // Fifteen points, each given four times.
                    if (i < 15) distinct.insert(distinct.end(), {3 * a, 2 * b, d});
                    rotation.place(points, distinct[i % 15 * 3], distinct[i % 15 * 3 + 1],
                                   distinct[i % 15 * 3 + 2], centre);
                    break;
                case Flat:
                    rotation.place(points, 3 * a, b + 0.5 * a, 0, centre);
                    break;
                case Straight:
                    rotation.place(points, 3 * a, 0, 0, centre);
                    break;
            }
        }
        const std::string path = folder / ("points" + std::to_string(sets.size()));
        qm::vessa_sdk::testing::writeElements(path, points);
        paths += " '" + path + "'";
        sets.push_back(points);
    }
    std::istringstream oracle(
        qm::vessa_sdk::testing::pythonOracle("mesh/obb_oracle.py", paths.substr(1)));
    for (size_t i = 0; i < sets.size(); ++i) {
        SCOPED_TRACE("set " + std::to_string(i) + " of " + std::to_string(cases[i].count));
        double least = -1;
        ASSERT_TRUE(oracle >> least);
        const Obbd box = boxOf(sets[i]);
        EXPECT_LE(outside(box, sets[i]), 1e-5);
        EXPECT_LE(sizeOf(box), least * (1 + 1e-4)) << "least " << least;
        EXPECT_LE(sizeOf(box), sizeOf(boxOf(sets[i], 0)) * (1 + 1e-12));
        if (cases[i].shape < Flat) EXPECT_LE(volume(box), axisAlignedVolume(sets[i]));
    }
}

// Six points whose least box has its thinnest axis perpendicular to two hull edges, neither a
// face normal nor an edge direction: only the search over edge pairs reaches it, and a sampled
// turn about the first edge stopped 3 % above it.
TEST(ComputeObb, LeastBoxFlushWithTwoEdgesOnly) {
    const Points points = {41.831756591796875f, -71.55845642089844f, -94.26268005371094f,
                           42.39049530029297f,  -70.12142944335938f, -94.95450592041016f,
                           43.39274215698242f,  -70.35384368896484f, -94.408203125f,
                           43.525352478027344f, -70.92849731445312f, -94.21798706054688f,
                           41.636661529541016f, -70.727783203125f,   -94.7097396850586f,
                           43.120059967041016f, -70.18036651611328f, -94.738525390625f};
    const Obbd box = boxOf(points);
    EXPECT_LE(outside(box, points), 1e-5);
    EXPECT_NEAR(volume(box), 0.34520809, 1e-6);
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

// The search splits its work over the pool's threads, and callers may run at once: the box
// is the same whatever the split, also where many orientations give the same volume (a
// turned cube's corners and face centres, in integers).
TEST(ComputeObbConcurrency, TheBoxDoesNotDependOnTheSplit) {
    std::mt19937 random(17);
    std::normal_distribution<double> normal;
    Points shell;
    for (int i = 0; i < 128; ++i) {
        const double a = normal(random), b = normal(random), c = normal(random);
        const double l = std::sqrt(a * a + b * b + c * c);
        shell.insert(shell.end(), {float(3 * a / l), float(2 * b / l), float(c / l)});
    }
    // Turned about z by the rotation (3 -4; 4 3) / 5 and scaled by 10: integer coordinates.
    Points cube;
    const auto place = [&](double x, double y, double z) {
        cube.insert(cube.end(),
                    {float(2 * (3 * x - 4 * y)), float(2 * (4 * x + 3 * y)), float(10 * z)});
    };
    for (int corner = 0; corner < 8; ++corner) place(corner & 1, corner >> 1 & 1, corner >> 2);
    for (int face = 0; face < 6; ++face) {
        double centre[3] = {0.5, 0.5, 0.5};
        centre[face % 3] = face / 3;
        place(centre[0], centre[1], centre[2]);
    }
    for (const Points* points : {&shell, &cube}) {
        const Obbd first = boxOf(*points);
        std::vector<std::thread> callers;
        std::atomic<int> differing{0};
        for (int t = 0; t < 4; ++t)
            callers.emplace_back([&] {
                for (int call = 0; call < 3; ++call)
                    if (!sameBox(boxOf(*points), first)) ++differing;
            });
        for (std::thread& caller : callers) caller.join();
        EXPECT_EQ(differing, 0);
    }
}

}  // namespace
