#include "sdk/prepare/tangent_space.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <utility>
#include <vector>

namespace {

using qm::uint32;
using qm::uint64;
using qm::math::Vec2f;
using qm::math::Vec3f;
using qm::math::Vec4f;
namespace sdk = qm::vessa_sdk;

// Faces given corner by corner, with no vertex indices: the generator must find shared corners
// by their values alone.
struct CornerSoup {
    struct Corner {
        Vec3f position;
        Vec3f normal;
        Vec2f uv;
        Vec4f frame{0, 0, 0, 0};
        int written = 0;
    };
    std::vector<std::vector<Corner>> faces;

    static CornerSoup& of(const sdk::TangentSpaceContext* context) {
        return *static_cast<CornerSoup*>(context->userData);
    }
    static Corner& at(const sdk::TangentSpaceContext* context, uint64 face, uint32 corner) {
        return of(context).faces[face][corner];
    }
    bool generate(sdk::TangentSpaceScratch* scratch = nullptr) {
        static const sdk::TangentSpaceInterface kInterface{
            [](const sdk::TangentSpaceContext* c) { return uint64(of(c).faces.size()); },
            [](const sdk::TangentSpaceContext* c, uint64 f) {
                return uint32(of(c).faces[f].size());
            },
            [](const sdk::TangentSpaceContext* c, float out[3], uint64 f, uint32 k) {
                const Vec3f& p = at(c, f, k).position;
                out[0] = p.x, out[1] = p.y, out[2] = p.z;
            },
            [](const sdk::TangentSpaceContext* c, float out[3], uint64 f, uint32 k) {
                const Vec3f& n = at(c, f, k).normal;
                out[0] = n.x, out[1] = n.y, out[2] = n.z;
            },
            [](const sdk::TangentSpaceContext* c, float out[2], uint64 f, uint32 k) {
                out[0] = at(c, f, k).uv.x, out[1] = at(c, f, k).uv.y;
            },
            [](const sdk::TangentSpaceContext* c, const float t[3], float sign, uint64 f,
               uint32 k) {
                at(c, f, k).frame = Vec4f(t[0], t[1], t[2], sign);
                ++at(c, f, k).written;
            },
        };
        const sdk::TangentSpaceContext context{&kInterface, this};
        return scratch ? sdk::generateTangentSpace(context, *scratch)
                       : sdk::generateTangentSpace(context);
    }
};

// Two triangles folded along the edge x = 1 (the second rises in z), u running along the fold's
// normal direction in each: the corners on the fold are one corner and share the average.
TEST(TangentSpace, CornersWithEqualValuesShareTheirSumsAndOthersDoNot) {
    const Vec3f up(0, 0, 1);
    CornerSoup soup;
    soup.faces = {{{Vec3f(0, 0, 0), up, Vec2f(0, 0)},
                   {Vec3f(1, 0, 0), up, Vec2f(1, 0)},
                   {Vec3f(1, 1, 0), up, Vec2f(1, 1)}},
                  {{Vec3f(1, 0, 0), up, Vec2f(1, 0)},
                   {Vec3f(2, 0, 1), up, Vec2f(2, 0)},
                   {Vec3f(1, 1, 0), up, Vec2f(1, 1)}},
                  // Same positions as fold corners but other, mirrored UVs: a seam, kept apart.
                  {{Vec3f(1, 0, 0), up, Vec2f(5, 0)},
                   {Vec3f(1, 1, 0), up, Vec2f(5, 1)},
                   {Vec3f(0, 1, 0), up, Vec2f(6, 1)}}};
    ASSERT_TRUE(soup.generate());
    for (const auto& face : soup.faces)
        for (const auto& corner : face) EXPECT_EQ(corner.written, 1);
    const Vec4f& foldFirst = soup.faces[0][1].frame;
    const Vec4f& foldSecond = soup.faces[1][0].frame;
    EXPECT_EQ(foldFirst.x, foldSecond.x);
    EXPECT_EQ(foldFirst.z, foldSecond.z);
    // The first face alone gives +x; the fold corner leans toward the second face's rise, then
    // loses its z to the normal: still +x, while the seam corner has its own sum (u runs -x).
    EXPECT_NEAR(foldFirst.x, 1.0f, 1e-6);
    EXPECT_NEAR(soup.faces[2][0].frame.x, -1.0f, 1e-6);
    EXPECT_EQ(soup.faces[2][0].frame.w, -1.0f);
}

TEST(TangentSpace, FacesWithoutUvAreaFailAndWriteNothing) {
    const Vec3f up(0, 0, 1);
    CornerSoup soup;
    soup.faces = {{{Vec3f(0, 0, 0), up, Vec2f(0.5f, 0.5f)},
                   {Vec3f(1, 0, 0), up, Vec2f(0.5f, 0.5f)},
                   {Vec3f(1, 1, 0), up, Vec2f(0.5f, 0.5f)},
                   {Vec3f(0, 1, 0), up, Vec2f(0.5f, 0.5f)}},
                  // Five corners: no face the generator knows, left out.
                  std::vector<CornerSoup::Corner>(5, {Vec3f(0, 0, 0), up, Vec2f(0, 0)})};
    EXPECT_FALSE(soup.generate());
    for (const auto& face : soup.faces)
        for (const auto& corner : face) EXPECT_EQ(corner.written, 0);
}

// A grid of side × side squares as triangles whose corners come one by one, UVs bent so that
// neighbouring triangles pull their shared corners different ways.
CornerSoup bentGrid(int side) {
    const auto corner = [](int i, int j) {
        const float x = float(i), y = float(j);
        return CornerSoup::Corner{Vec3f(x, y, 0), Vec3f(0, 0, 1),
                                  Vec2f(x + 0.3f * y * y, y + 0.2f * x * x)};
    };
    CornerSoup soup;
    for (int j = 0; j < side; ++j)
        for (int i = 0; i < side; ++i) {
            soup.faces.push_back({corner(i, j), corner(i + 1, j), corner(i + 1, j + 1)});
            soup.faces.push_back({corner(i, j), corner(i + 1, j + 1), corner(i, j + 1)});
        }
    return soup;
}

// Each grid point recurs in up to six triangles, after other points were met in between: all
// its corners are one and get one frame.
TEST(TangentSpace, EveryCornerOfOnePointGetsThatPointsFrame) {
    CornerSoup soup = bentGrid(4);
    ASSERT_TRUE(soup.generate());
    std::map<std::pair<float, float>, Vec4f> frameAt;
    for (const auto& face : soup.faces)
        for (const auto& corner : face) {
            const auto [known, first] =
                frameAt.try_emplace({corner.position.x, corner.position.y}, corner.frame);
            if (first) continue;
            EXPECT_EQ(known->second.x, corner.frame.x);
            EXPECT_EQ(known->second.y, corner.frame.y);
            EXPECT_EQ(known->second.z, corner.frame.z);
            EXPECT_EQ(known->second.w, corner.frame.w);
        }
    // The bend gives the points different frames: the check above compares something.
    EXPECT_NE(frameAt.at({0.0f, 4.0f}).y, frameAt.at({4.0f, 0.0f}).y);
}

// Working memory kept from a larger mesh must not leak into a smaller one.
TEST(TangentSpace, AKeptScratchGivesWhatAFreshOneGives) {
    sdk::TangentSpaceScratch scratch;
    CornerSoup large = bentGrid(6);
    ASSERT_TRUE(large.generate(&scratch));
    CornerSoup reused = bentGrid(3);
    CornerSoup fresh = bentGrid(3);
    ASSERT_TRUE(reused.generate(&scratch));
    ASSERT_TRUE(fresh.generate());
    for (size_t f = 0; f < fresh.faces.size(); ++f)
        for (size_t k = 0; k < fresh.faces[f].size(); ++k) {
            const Vec4f& a = reused.faces[f][k].frame;
            const Vec4f& b = fresh.faces[f][k].frame;
            EXPECT_TRUE(a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w)
                << "face " << f << " corner " << k;
        }
}

}  // namespace
