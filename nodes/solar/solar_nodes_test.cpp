// The location, sun and sky-dome nodes in scenes with the built-in definitions.
#include <gtest/gtest.h>

#include <cmath>

#include "nodes/solar/solar_nodes.h"
#include "sdk/api/sun_position.h"
#include "sdk/api/vessa.h"
#include "sdk/files/vsa_reader.h"
#include "sdk/scene/scene.h"

namespace qm::vessa_sdk {
namespace {

// Gives each test a fresh scene, filled by parsing scene text or by creating nodes, then prepared
// with nodePrep and read through its outputs. Inputs written after a Prep show in the computed
// outputs only after the next one.
class SolarNodes : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_scene.loadDefs("load-core-nodes-only"));
        // Undo doubles as a write detector: after clearUndo, canUndo stays false as long as
        // nothing writes to an input.
        m_scene.enableUndo();
    }
    // A failed ASSERT leaves only this helper, not the test that called it, so the test goes on
    // with whatever was parsed.
    void read(const char* vsa) {
        ASSERT_TRUE(impl::parseVsa(static_cast<impl::Scene*>(m_scene.impl()), vsa)) << vsa;
    }
    Node node(const char* name) { return m_scene.findNode(name); }
    // Hangs `child` under the scene's world node.
    void underWorld(const Node& child) {
        // Each call appends an element of its own, so nodes hung earlier keep their place.
        Input element = m_scene.world(true).input("children").appendElement();
        element = child;
    }
    // For frames that went through a matrix product or a division. Values that come from the very
    // same calls are compared exactly instead.
    static void expectNear(const math::Mat3& a, const math::Mat3& b, double tolerance = 1e-12) {
        for (int i = 0; i < 9; ++i) EXPECT_NEAR(a.m[i], b.m[i], tolerance) << "element " << i;
    }

    Scene m_scene;
};

// Exact comparison is sound because offsets are multiples of 1/8 hour, which a double holds
// exactly: 5.75 is the grid cell 172, (172 - 126) * 0.125.
TEST_F(SolarNodes, LocationGivesTheOffsetOfItsCoordinates) {
    const struct {
        double latitude, longitude, offset;
    } rows[] = {
        {41.3870165, 2.170094, 1}, {44.9778, -93.265, -6}, {35.68, 139.69, 9}, {27.7, 85.3, 5.75}};
    Node location = m_scene.createNode("location", "here");
    ASSERT_TRUE(location.nodePrep());
    EXPECT_EQ(location.output("outUtcOffset").asReal(), 1.0) << "the defaults are Barcelona";
    for (const auto& row : rows) {
        location.input("latitude") = row.latitude;
        location.input("longitude") = row.longitude;
        ASSERT_TRUE(location.nodePrep());
        EXPECT_EQ(location.output("outUtcOffset").asReal(), row.offset) << row.latitude;
    }
}

// City and coordinates follow each other on every type with the three inputs; the node model
// calls Changed after each write, and a host may call it again.
TEST_F(SolarNodes, CityAndCoordinatesFollowEachOther) {
    for (const char* type : {"location", "sun", "skyDome"}) {
        SCOPED_TRACE(type);
        Node node = m_scene.createNode(type);
        const auto city = [&] { return std::string(node.input("city").asString().buf()); };
        const auto latitude = [&] { return node.input("latitude").asReal(); };
        const auto longitude = [&] { return node.input("longitude").asReal(); };

        node.input("city") = "Madrid";
        EXPECT_EQ(latitude(), 40.41539);
        EXPECT_EQ(longitude(), -3.707425);
        // Neither string is a city of the table, whose names are matched with their case, so the
        // coordinates stay at Madrid's.
        for (const char* unchanged : {"Custom", "madrid"}) {
            node.input("city") = unchanged;
            EXPECT_EQ(latitude(), 40.41539) << unchanged;
        }
        // 40.4158 is 0.00041 degrees from Madrid's 40.41539 and the longitude is still Madrid's,
        // so the name comes back; 40.5 is 0.085 degrees away and loses it.
        node.input("latitude") = 40.4158;
        EXPECT_EQ(city(), "Madrid") << "within 0.001 degrees of Madrid";
        node.input("latitude") = 40.5;
        EXPECT_EQ(city(), "Custom");

        m_scene.clearUndo();
        Input moved = node.input("longitude");
        moved = -3.8;
        // Drops the record of the write to longitude itself, so that only a write made by the
        // explicit nodeChanged call could be undone.
        m_scene.clearUndo();
        node.nodeChanged(moved);
        EXPECT_FALSE(m_scene.canUndo()) << "a Custom already there is not written again";

        // These lie 0.00048 and 0.00009 degrees from the table's Barcelona. Naming the city must
        // not snap them to 41.3870165 and 2.170094, or a user's finer coordinates would be lost.
        node.input("latitude") = 41.3875;
        node.input("longitude") = 2.17;
        node.input("city") = "Barcelona";
        EXPECT_EQ(latitude(), 41.3875) << "within 0.001 degrees: left alone";
        EXPECT_EQ(longitude(), 2.17);

        m_scene.clearUndo();
        node.nodeChanged(node.input("city"));
        node.nodeChanged(node.input("latitude"));
        EXPECT_FALSE(m_scene.canUndo()) << "calling Changed again writes nothing more";
    }
}

TEST_F(SolarNodes, SkyDomeDefaultsPutTheSunWhereTheDateAndPlaceSay) {
    Node sky = m_scene.createNode("skyDome", "sky");
    EXPECT_EQ(sky.output("outUtcOffset").asReal(), 0.0) << "nothing before the first Prep";
    EXPECT_EQ(sky.output("outXform").asMat3(), math::Mat3()) << "a zero frame before Prep";
    ASSERT_TRUE(sky.nodePrep());
    EXPECT_EQ(sky.output("outUtcOffset").asReal(), 1.0);
    // Spells out the node's defaults, 23 September 2000 at 16:00 in Barcelona, with the offset of
    // 1 that the node has to find from the coordinates.
    const double julianDate = computeJulianDate(2000, 9, 23, 16, 0, 0.0, 1.0, false);
    const math::Mat3 direction = computeSunDirection(julianDate, 41.3870165, 2.170094);
    // The sun's direction is the third row of the frame.
    EXPECT_EQ(sky.output("outDir").asVec3(),
              math::Vec3(direction.m[6], direction.m[7], direction.m[8]));
    EXPECT_EQ(sky.output("outAngles").asVec2(), computeSunAngles(julianDate, 41.3870165, 2.170094));

    sky.input("rotation") = 90.0;
    ASSERT_TRUE(sky.nodePrep());
    // The turn is multiplied on the right, so each row (x, y, z) of the frame becomes (-y, x, z),
    // a quarter turn about z.
    expectNear(sky.output("outXform").asMat3(), direction * math::Mat3(0, 1, 0, -1, 0, 0, 0, 0, 1));
}

// A sun takes its instance's rotation, scale removed; a sky dome ignores where it hangs.
TEST_F(SolarNodes, SunTurnsWithItsTransformWithoutItsScale) {
    // The matrix is a quarter turn about z, scaled by 10 and moved by (5, 6, 7). Both nodes hang
    // under it, so any difference between their frames comes from how each treats its parent.
    read(
        "sun s;\nskyDome d;\n"
        "xform place: .steps[0].xform = mat4(0 10 0 0 -10 0 0 0 0 0 10 0 5 6 7 1);\n"
        "  .children[*] = s;\n  .children[*] = d;\n");
    underWorld(node("place"));
    Node sun = node("s"), sky = node("d");
    ASSERT_TRUE(sun.nodePrep());
    ASSERT_TRUE(sky.nodePrep());
    // With the same default date and place, the sky dome's frame is what the sun's would be
    // without a parent, which makes it the reference here.
    const math::Mat3 own = sky.output("outXform").asMat3();
    expectNear(sun.output("outXform").asMat3(), own * math::Mat3(0, 1, 0, -1, 0, 0, 0, 0, 1));
    const math::Mat3 frame = sun.output("outXform").asMat3();
    // Had the scale of 10 stayed in, the squared length of each row would be 100.
    for (int row = 0; row < 3; ++row) {
        const double* r = frame.m + 3 * row;
        EXPECT_NEAR(r[0] * r[0] + r[1] * r[1] + r[2] * r[2], 1.0, 1e-12) << "row " << row;
    }
}

TEST_F(SolarNodes, DirectionNodeUnderTheWorldOverridesTheFrameOnly) {
    // Both transforms hold the same matrix, and only "aim" is hung under the world, so the path
    // from the world is all that tells them apart.
    read(
        "skyDome d;\nxform aim: .steps[0].xform = mat4(0 0 2 0 0 2 0 0 -2 0 0 0 1 2 3 1);\n"
        "xform elsewhere: .steps[0].xform = mat4(0 0 2 0 0 2 0 0 -2 0 0 0 1 2 3 1);\n");
    underWorld(node("aim"));
    Node sky = node("d");
    ASSERT_TRUE(sky.nodePrep());
    // Kept from a Prep without a direction, to show below which outputs an override changes.
    const math::Mat3 dated = sky.output("outXform").asMat3();
    const math::Vec2 angles = sky.output("outAngles").asVec2();

    sky.input("direction") = node("elsewhere");
    ASSERT_TRUE(sky.nodePrep());
    EXPECT_EQ(sky.output("outXform").asMat3(), dated) << "no path from the world: no override";

    sky.input("direction") = node("aim");
    ASSERT_TRUE(sky.nodePrep());
    // The matrix of "aim" with its axis length of 2 divided out and its translation dropped. The
    // angles still follow the date and place.
    expectNear(sky.output("outXform").asMat3(), math::Mat3(0, 0, 1, 0, 1, 0, -1, 0, 0));
    EXPECT_EQ(sky.output("outAngles").asVec2(), angles);
}

TEST_F(SolarNodes, ConnectedLocationOverridesCoordinatesAndOffset) {
    // Madrid's offset is 1 and the connected location's 5.75, so the result shows which of the two
    // was used.
    read(
        "location there: .latitude = 27.7; .longitude = 85.3;\n"
        "skyDome d: .city = \"Madrid\"; .location = there;\n"
        "dateTime when: .hour = 9; .month = \"june\";\n");
    ASSERT_TRUE(node("there").nodePrep());
    Node sky = node("d");
    sky.input("dateTime") = node("when");
    ASSERT_TRUE(sky.nodePrep());
    EXPECT_EQ(sky.output("outUtcOffset").asReal(), 5.75);
    // The dateTime node sets only hour and month; year 2000, day 23 and minute 0 are its defaults.
    // The offset enters the Julian date, so the angles depend on the location's offset as well as
    // on its coordinates.
    const double julianDate = computeJulianDate(2000, 6, 23, 9, 0, 0.0, 5.75, false);
    EXPECT_EQ(sky.output("outAngles").asVec2(), computeSunAngles(julianDate, 27.7, 85.3));
}

// The axes are 10, 5 and 2 long, and all are divided by 10, giving 1, 0.5 and 0.2: the proportions
// of an uneven scale remain, and the translation is untouched.
TEST(RemoveScale, DividesTheRotationByItsLargestAxis) {
    const math::Mat4 scaled(0, 10, 0, 0, -5, 0, 0, 0, 0, 0, 2, 0, 5, 6, 7, 1);
    EXPECT_EQ(nodes::removeScale(scaled),
              math::Mat4(0, 1, 0, 0, -0.5, 0, 0, 0, 0, 0, 0.2, 0, 5, 6, 7, 1));
    // The largest axis is 0 here, and dividing by it would fill the rotation with NaN.
    const math::Mat4 flat(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 1);
    EXPECT_EQ(nodes::removeScale(flat), flat);
}

}  // namespace
}  // namespace qm::vessa_sdk
