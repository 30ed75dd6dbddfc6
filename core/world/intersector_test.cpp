/*
 * Checks the defaults a plain surface inherits and the small helpers on top of them, without an
 * Embree device. A box surface stands for any surface that overrides little, and instances are
 * built directly around it wherever a transform or a light record matters. Sign tracking and
 * channel choice go through tables; tangents, densities and positions are compared with values
 * worked out by hand.
 */
#include "core/world/intersector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/testing/surface_test_support.h"
#include "core/world/instance.h"
#include "core/world/light_record.h"
#include "sdk/prepare/uv_channels.h"

namespace qm::vessa {
namespace {

using testing::BoxSurface;
using testing::PlainMaterial;

TEST(Surface, FreshSurfaceState) {
    BoxSurface surface;
    EXPECT_EQ(surface.index, -1);
    EXPECT_TRUE(surface.name.isEmpty());
    EXPECT_TRUE(surface.valid);
    EXPECT_TRUE(surface.dirty);
    EXPECT_FALSE(surface.excluded);
    EXPECT_EQ(surface.embreeScene, nullptr);
    EXPECT_EQ(surface.embreeGeometryId, RTC_INVALID_GEOMETRY_ID);
    EXPECT_EQ(surface.bounds, math::Aabbf());
    EXPECT_FALSE(surface.node);
    // Nothing of the kernel to release: this must not touch it.
    surface.releaseEmbreeScene();
}

TEST(Surface, NoteInstanceSignTable) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        std::vector<float> values;
        uint8 state;
    };
    // The order of values matters: 1 then 0 stays at 1, but 0 then 1 is 2. The row 1, -1, 1 shows
    // that a later positive value does not lead back.
    const Case cases[] = {
        {{1, 0}, 1},     {{0}, 2},    {{0, 1}, 2},   {{1, -1}, 2},
        {{1, -1, 1}, 2}, {{2, 3}, 1}, {{1, nan}, 2}, {{-1}, 2},
    };
    for (const Case& c : cases) {
        BoxSurface surface;
        for (float value : c.values) surface.noteInstanceSign(value);
        EXPECT_EQ(surface.scaleSignState, c.state) << c.values.size() << " " << c.values[0];
    }
}

TEST(Surface, TangentForChannelTable) {
    BoxSurface surface;
    PlainMaterial fallback;
    // The first column is (0, 2, 0), with a length other than 1 so that a missing normalisation
    // would show.
    const math::Mat4d transform(0, 1, 0, 0, 2, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    Instance instance(10, vessa_sdk::Path(), 0, &surface, transform, &fallback, {}, 0);
    struct Case {
        int64 channel;
        uint32 resolved;
    };
    // A named channel without a UV node to look it up through has none: the first.
    const Case cases[] = {{3, 3},  {15, 15}, {16, 0},
                          {20, 0}, {-1, 0},  {vessa_sdk::kNamedUvChannel, 0}};
    // The expected tangent is the same in each row because a surface's tangent ignores the
    // channel; the resolved number is what varies.
    for (const Case& c : cases) {
        PlainMaterial material;
        material.uvChannel = c.channel;
        EXPECT_EQ(surface.resolveUvChannel(instance, material), c.resolved) << c.channel;
        float4 tangent;
        surface.tangentForChannel(tangent, RayHit(), instance, material);
        // The transform's first column (0, 2, 0), normalised.
        EXPECT_EQ(tangent, float4(0, 1, 0, 1)) << c.channel;
    }
}

TEST(Surface, DefaultTangents) {
    BoxSurface surface;
    float4 tangent;
    // The first column alone is zero, which leaves no x axis to normalise.
    const math::Mat4d zeroColumn(0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    EXPECT_EQ(surface.tangentAt(tangent, RayHit(), zeroColumn, 0), float4(1, 0, 0, 1));
    // The intersector's own default has no tangent at all.
    EXPECT_EQ(surface.Intersector::tangentAt(tangent, RayHit(), zeroColumn, 0), float4());
}

TEST(Surface, DefaultAreaDensity) {
    BoxSurface surface;
    PlainMaterial fallback;
    Instance instance(10, vessa_sdk::Path(), 0, &surface, math::Mat4d::scale(1, 1, 1), &fallback,
                      {}, 0);
    EXPECT_EQ(surface.pdfArea(0, instance), 1.0);  // no light record
    LightRecord record;
    // Stops the test if the table could not be allocated, before its entries are written.
    ASSERT_TRUE(record.areas.create(2));
    record.areas.data()[0] = 4;
    record.areas.data()[1] = 1e-30f;
    instance.lightRecord = &record;
    EXPECT_EQ(surface.pdfArea(0, instance), 0.25);
    EXPECT_EQ(surface.pdfArea(1, instance), 1.0);  // too small to divide by
    EXPECT_EQ(surface.pdfArea(2, instance), 1.0);  // beyond the table
    // Forwards to pdfArea and leaves the footprint unread, so null is fine here.
    EXPECT_EQ(surface.pdfFrom(instance, 0, nullptr), 0.25);
    double3 position;
    // The direction has length 2, so t counts in direction lengths: z = 3 + 2 * 1.5 = 6.
    Ray ray{{1, 2, 3}, {0, 0, 2}};
    RayHit hit;
    hit.t = 1.5;
    surface.positionAt(position, hit, ray, instance);
    EXPECT_EQ(position, double3(1, 2, 6));
}

}  // namespace
}  // namespace qm::vessa
