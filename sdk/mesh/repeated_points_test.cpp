#include "sdk/mesh/repeated_points.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

// In the search's own namespace: the folder's tests are compiled in batches, and the mesh
// optimizer's tests hold constants of the same names.
namespace qm::vessa::Geometry {
namespace {

using qm::uint32;
using qm::math::Vec3f;
using qm::vessa::Vector;
using qm::vessa::Geometry::SearchRepeatedPoints;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

struct Search {
    Vector<Vec3f> points;
    Vector<uint32> indices;
    Vector<Vec3f> unique;

    explicit Search(const std::vector<Vec3f>& list) {
        EXPECT_TRUE(points.create(list.size()));
        for (size_t i = 0; i < list.size(); ++i) points[i] = list[i];
        EXPECT_TRUE(SearchRepeatedPoints(indices, unique, points));
    }
    std::vector<uint32> indexList() const { return {indices.begin(), indices.end()}; }
};

// Bitwise equality, so that -0.0 and NaN are told apart from 0.0 and from each other.
bool sameBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b));
}

TEST(SearchRepeatedPoints, SmallRows) {
    struct Row {
        const char* name;
        std::vector<Vec3f> points;
        std::vector<uint32> indices;
        size_t distinct;
    };
    const Row rows[] = {
        {"a repeated origin", {{0, 0, 0}, {1, 0, 0}, {0, 0, 0}}, {0, 1, 0}, 2},
        {"-0.0 and 0.0 are one point", {{-0.0f, 0, 0}, {0, -0.0f, 0}, {0, 0, 0}}, {0, 0, 0}, 1},
        {"a single point", {{3, 2, 1}}, {0}, 1},
        // NaN sorts after +infinity and groups only with NaN in the same place.
        {"NaN points group apart",
         {{kNaN, 0, 0}, {kInf, 0, 0}, {kNaN, 0, 0}, {5, 0, 0}, {5, kNaN, 0}, {5, 0, 0}},
         {3, 2, 3, 0, 1, 0},
         4},
        {"NaN in the last place", {{1, 1, kNaN}, {1, 1, 1}, {1, 1, kNaN}}, {1, 0, 1}, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Search search(row.points);
        EXPECT_EQ(search.indexList(), row.indices);
        EXPECT_EQ(search.unique.size(), row.distinct);
    }
}

TEST(SearchRepeatedPoints, DistinctPointsAscend) {
    const Search search({{1, 0, 0}, {0, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}});
    ASSERT_EQ(search.unique.size(), 4u);
    const float expected[4][3] = {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}, {1, 0, 0}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(search.unique[k].x, expected[k][0]);
        EXPECT_EQ(search.unique[k].y, expected[k][1]);
        EXPECT_EQ(search.unique[k].z, expected[k][2]);
    }
}

TEST(SearchRepeatedPoints, EmptyListEmptiesBothOutputs) {
    Vector<Vec3f> points;
    Vector<uint32> indices;
    Vector<Vec3f> unique;
    ASSERT_TRUE(indices.create(3));
    ASSERT_TRUE(unique.create(2));
    EXPECT_TRUE(SearchRepeatedPoints(indices, unique, points));
    EXPECT_EQ(indices.size(), 0u);
    EXPECT_EQ(unique.size(), 0u);
}

// Past 499 points the sort runs in parallel: the groups are those of a direct comparison, and
// every point's distinct position is the point itself, NaN included.
TEST(SearchRepeatedPoints, LargeListsGroupExactly) {
    for (const size_t n : {499u, 500u, 20000u}) {
        SCOPED_TRACE(n);
        std::mt19937 random(static_cast<unsigned>(n));
        std::uniform_int_distribution<int> coordinate(-3, 3);
        std::vector<Vec3f> list(n);
        for (Vec3f& p : list)
            p = Vec3f(float(coordinate(random)), float(coordinate(random)) * 0.5f,
                      coordinate(random) == 3 ? kNaN : float(coordinate(random)));
        const Search search(list);
        std::vector<uint32> indices = search.indexList();
        for (size_t i = 0; i < n; ++i) {
            const Vec3f& own = search.unique[indices[i]];
            EXPECT_TRUE(sameBits(own.x, list[i].x) && sameBits(own.y, list[i].y) &&
                        sameBits(own.z, list[i].z));
        }
        for (uint64_t k = 1; k < search.unique.size(); ++k) {
            const Vec3f& a = search.unique[k - 1];
            const Vec3f& b = search.unique[k];
            const bool ascends =
                a.x < b.x ||
                (a.x == b.x &&
                 (a.y < b.y ||
                  (a.y == b.y && (a.z < b.z || (std::isnan(b.z) && !std::isnan(a.z))))));
            EXPECT_TRUE(ascends) << k;
        }
    }
}

// A group of -0.0 and 0.0 (or of NaNs of different payloads) holds its first point's values,
// whichever the parallel sort met first: 20,000 points of three blocks and a part.
TEST(SearchRepeatedPoints, AGroupHoldsItsFirstPointsValues) {
    const float kPayloadNaN = std::bit_cast<float>(0x7fc00123u);
    const float values[] = {-0.0f, 0.0f, 1.0f, kNaN, kPayloadNaN};
    std::mt19937 random(7);
    std::uniform_int_distribution<int> pick(0, 4);
    std::vector<Vec3f> list(20000);
    for (Vec3f& p : list)
        p = Vec3f(values[pick(random)], values[pick(random)], values[pick(random)]);
    const Search search(list);
    std::vector<bool> seen(search.unique.size(), false);
    for (size_t i = 0; i < list.size(); ++i) {
        const uint32 group = search.indices[i];
        if (seen[group]) continue;
        seen[group] = true;
        const Vec3f& own = search.unique[group];
        EXPECT_EQ(std::memcmp(&own, &list[i], sizeof own), 0) << i;
    }
}

}  // namespace
}  // namespace qm::vessa::Geometry
