#include "sdk/prepare/tangent_space.h"

#include <gtest/gtest.h>

#include <array>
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
    bool generate() {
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
        return sdk::generateTangentSpace(sdk::TangentSpaceContext{&kInterface, this});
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

}  // namespace
