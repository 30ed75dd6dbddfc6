// Camera navigation on a camera below a scaled, turned parent: where the camera goes, checked
// against the geometry of each move, and the written matrix and its meta inputs against numpy.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "corelib/testing/file_test_support.h"
#include "nodes/xform_math.h"
#include "sdk/api/vessa.h"
#include "sdk/files/vsa_reader.h"
#include "sdk/scene/scene.h"

namespace qm::vessa_sdk {
namespace {

using math::Vec3d;

Vec3d sub(const Vec3d& a, const Vec3d& b) {
    return Vec3d(a.x - b.x, a.y - b.y, a.z - b.z);
}
double dot(const Vec3d& a, const Vec3d& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
double norm(const Vec3d& a) {
    return std::sqrt(dot(a, a));
}
// Rows 0 to 2 are the axes and row 3 is the position, because the matrices act on row vectors.
Vec3d row(const math::Mat4& m, int r) {
    return Vec3d(m.m[4 * r], m.m[4 * r + 1], m.m[4 * r + 2]);
}
// The length is not checked, so the vector must not be zero.
Vec3d unit(const Vec3d& a) {
    const double n = norm(a);
    return Vec3d(a.x / n, a.y / n, a.z / n);
}
// The tolerance is absolute and applies to each component separately; a failure does not stop the
// test, so all three components get reported.
void expectNear(const Vec3d& a, const Vec3d& b, double tolerance, const char* what) {
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

// world -> outer (scale 2, turned 30 degrees about z, moved) -> rig (turned, moved) -> camera,
// with a thin lens (focus 8 m, focal length 42 mm) and a 36 x 24 mm sensor.
constexpr const char* kScene = R"(
thinLens lens: .steps[0].focusDist = 8; .steps[0].focalLen = 42;
sensor film: .size = vec2(36 24);
camera cam: .lens = lens; .sensor = film; .resolution = vec2(600 400);
xform rig: .steps[0].xform = mat4(1 0 0 0 0 0 1 0 0 -1 0 0 1 -4 2 1);
  .children[*] = cam;
xform outer: .steps[0].xform = mat4(1.7320508075688772 1 0 0 -1 1.7320508075688772 0 0 0 0 2 0 3 1 0.5 1);
  .children[*] = rig;
)";

// Each test gets a freshly parsed scene and compares the camera's world matrix before and after a
// move. The rig node, directly above the camera, is the one the moves write; the outer node's
// scale and turn make sure that world and local matrices differ.
class CameraNavigation : public ::testing::Test {
protected:
    // A failed ASSERT in here keeps the test body from running, so the tests need not check the
    // scene again.
    void SetUp() override {
        ASSERT_TRUE(m_scene.loadDefs("load-core-nodes-only"));
        ASSERT_TRUE(impl::parseVsa(static_cast<impl::Scene*>(m_scene.impl()), kScene));
        // The new element starts out unconnected; the assignment on the next line puts the outer
        // node, and with it the camera, below the world.
        Input child = m_scene.world(true).input("children").appendElement();
        child = m_scene.findNode("outer");
        ASSERT_TRUE(path());
    }
    // The path is looked up on every call, so world() after a move reflects the matrix just
    // written.
    Path path() { return m_scene.firstPathTo(m_scene.findNode("cam")); }
    math::Mat4 world() { return path().transform(); }
    double focus() { return m_scene.findNode("lens")["steps"][0]["focusDist"].asReal(); }
    // The point in focus: 8 m along the view (zoom 1).
    Vec3d target(const math::Mat4& w) {
        const Vec3d p = row(w, 3), z = unit(row(w, 2));
        const double d = focus();
        return Vec3d(p.x + z.x * d, p.y + z.y * d, p.z + z.z * d);
    }
    // Reads the stored matrix back from the scene, independently of what the navigation call
    // returned.
    math::Mat4 local() { return m_scene.findNode("rig")["steps"][0]["xform"].asMat4(); }

    Scene m_scene;
};

TEST_F(CameraNavigation, OrbitWithoutAnglesKeepsTheMatrix) {
    const math::Mat4 before = local();
    const math::Mat4 after = orbitCamera(path(), math::Vec2d(0, 0));
    // Even without angles the matrix passes through the inverse of the parents, so rounding is
    // allowed for here. The stored and the returned matrix must still be identical, which the next
    // check demands without tolerance.
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(after.m[i], before.m[i], 1e-12) << i;
    EXPECT_EQ(local(), after);
}

// A quarter turn about the world's vertical through the target, which stays where it was.
TEST_F(CameraNavigation, OrbitTurnsAboutTheVerticalThroughTheTarget) {
    const math::Mat4 before = world();
    const Vec3d target0 = target(before);
    // The half angle becomes 90 * -0.0087266 = -0.785, so a positive x turns the camera clockwise
    // seen from above.
    orbitCamera(path(), math::Vec2d(90, 0));
    const math::Mat4 after = world();
    expectNear(target(after), target0, 1e-9, "the target stays");
    // Offsets from the target rather than positions are compared, since the turn is about the
    // vertical through the target and not through the origin.
    const Vec3d from = sub(row(before, 3), target0), to = sub(row(after, 3), target0);
    EXPECT_NEAR(norm(to), norm(from), 1e-9);
    // Turned by -90 degrees about z: (x, y) -> (y, -x).
    expectNear(to, Vec3d(from.y, -from.x, from.z), 1e-9, "a quarter turn about z");
    for (int r = 0; r < 3; ++r) {
        const Vec3d a = row(before, r), b = row(after, r);
        expectNear(b, Vec3d(a.y, -a.x, a.z), 1e-9, "the axes turn with it");
    }
}

TEST_F(CameraNavigation, OrbitTiltsAboutTheSidewaysAxisThroughTheTarget) {
    const math::Mat4 before = world();
    const Vec3d target0 = target(before);
    // Only the tilt is given, so the sideways axis is the unturned first row and must come out
    // unchanged, while the view axis swings by 30 degrees.
    orbitCamera(path(), math::Vec2d(0, 30));
    const math::Mat4 after = world();
    expectNear(target(after), target0, 1e-9, "the target stays");
    const Vec3d side0 = unit(row(before, 0)), side1 = unit(row(after, 0));
    expectNear(side1, side0, 1e-9, "the sideways axis stays");
    const double cosine = dot(unit(row(before, 2)), unit(row(after, 2)));
    // Rounding can lift the cosine slightly above 1, where acos returns NaN; the minimum prevents
    // that.
    EXPECT_NEAR(std::acos(std::min(1.0, cosine)), M_PI / 6, 1e-9);
}

TEST_F(CameraNavigation, ZoomMovesAlongTheViewAndOptionallyTheFocus) {
    const math::Mat4 before = world();
    const Vec3d target0 = target(before);
    // 19 / 190 adds 0.1 to the factor, so the distance goes from 8 to 8 / 1.1, about 7.27,
    // measured to the old point in focus.
    zoomCamera(path(), math::Vec2d(19, 0), false);
    EXPECT_NEAR(norm(sub(row(world(), 3), target0)), 8.0 / 1.1, 1e-9);
    EXPECT_EQ(focus(), 8.0) << "the focus stays";
    expectNear(unit(row(world(), 2)), unit(row(before, 2)), 1e-12, "the view keeps its way");

    // The focus distance stayed 8 while the camera advanced by about 0.73, so the point in focus
    // moved forward too and has to be taken anew before the second zoom.
    const Vec3d target1 = target(world());
    zoomCamera(path(), math::Vec2d(-19, 0), true);
    EXPECT_NEAR(norm(sub(row(world(), 3), target1)), 8.0 * 1.1, 1e-9);
    EXPECT_NEAR(focus(), 8.0 * 1.1, 1e-9) << "the focus follows the point in focus";
}

TEST_F(CameraNavigation, ZoomExtentsFramesTheSphere) {
    const Vec3d centre(1, 2, 3);
    // 600 to 400 pixels and 36 to 24 mm have the same 3 to 2 ratio, so fitting leaves the film as
    // it is. The shorter side, 24 mm, decides, and the distance comes to 7.
    zoomExtents(path(), centre, 2.0);
    // The film fitted to 600 x 400 keeps the 36 mm width: 0.036 x 0.024 m.
    const double expected = 0.042 * 2.0 * (2.0 / 0.024);
    EXPECT_NEAR(focus(), expected, 1e-9);
    const math::Mat4 w = world();
    expectNear(sub(centre, row(w, 3)),
               Vec3d(unit(row(w, 2)).x * expected, unit(row(w, 2)).y * expected,
                     unit(row(w, 2)).z * expected),
               1e-9, "placed before the centre along the view");

    // This radius lies above the framing limit, so the distance is the focus left by the previous
    // call, 7 and not the scene's initial 8.
    zoomExtents(path(), centre, 2e24);
    EXPECT_NEAR(focus(), expected, 1e-9) << "a huge radius keeps the focus";
    zoomExtents(path(), centre, 1e24);
    // The expected value is about 3.5e24, so a tolerance of 1e12 is a relative error of roughly
    // 3e-13, still well above the spacing of doubles there.
    EXPECT_NEAR(focus(), 0.042 * 1e24 * (2.0 / 0.024), 1e12) << "1e24 is still framed";
}

// Below an unscaled parent a delta of 1 moves the view's width at the focus distance, against
// the delta; a mirrored camera moves the other way.
TEST_F(CameraNavigation, PanMovesTheViewsWidthAgainstTheDelta) {
    // Replaces the parent's scale and turn with a pure move, so that the rig's axes are also the
    // world's axes and the expected move can be written down directly.
    m_scene.findNode("outer")["steps"][0]["xform"] =
        math::Mat4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 3, 1, 0.5, 1);
    const math::Mat4 before = world();
    panCamera(path(), math::Vec2d(1, 0), false);
    const Vec3d moved = sub(row(world(), 3), row(before, 3));
    // Distance times film width over focal length, about 6.86; the millimetres cancel.
    const double width = 8.0 * 36.0 / 42.0;
    expectNear(moved, Vec3d(-width, 0, 0), 1e-9, "against the sideways axis");

    // Only the first row changes its sign, which makes the determinant -1. The pan then flips its
    // x step as well, and the two signs cancel: in the world the camera moves the same way as
    // before.
    m_scene.findNode("rig")["steps"][0]["xform"] =
        math::Mat4(-1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 1, -4, 2, 1);
    const math::Mat4 mirrored = world();
    panCamera(path(), math::Vec2d(1, 0), false);
    expectNear(sub(row(world(), 3), row(mirrored, 3)), Vec3d(-width, 0, 0), 1e-9,
               "a mirrored camera reverses the move along its own axis");
}

// The local matrix is W' P^-1 and the meta inputs its decomposition, both as numpy and scipy
// compute them.
TEST_F(CameraNavigation, WrittenMatrixAndMetaMatchNumpy) {
    // Taken before the move from the old matrices, so the check does not depend on the matrix that
    // is about to be written.
    const math::Mat4 parents = math::inverse(local()) * world();
    // Both angles are nonzero, so the written rotation mixes all the axes and a swapped row or
    // sign would show up.
    const math::Mat4 written = orbitCamera(path(), math::Vec2d(35, -20));
    const math::Mat4 newWorld = world();
    Input xform = m_scene.findNode("rig")["steps"][0]["xform"];
    const math::Pos3 pos = xform.meta("pos", AttrType_Pos3).asPos3();
    const math::Vec3 rot = xform.meta("rot", AttrType_Vec3).asVec3();
    const math::Vec3 sca = xform.meta("sca", AttrType_Vec3).asVec3();

    qm::testing::TempFolder folder;
    std::ostringstream numbers;
    // Seventeen significant digits carry a double through text without loss.
    numbers.precision(17);
    // The order matters: the script cuts the list by position into three matrices of 16 numbers,
    // then pos, rot and sca with three each.
    for (const math::Mat4* m : {&newWorld, &parents, &written})
        for (double v : m->m) numbers << v << ' ';
    numbers << pos.x << ' ' << pos.y << ' ' << pos.z << ' ' << rot.x << ' ' << rot.y << ' ' << rot.z
            << ' ' << sca.x << ' ' << sca.y << ' ' << sca.z;
    qm::testing::writeBytes(folder / "numbers.txt", numbers.str());
    // SciPy's matrices act on column vectors, hence the transpose before the angles are taken;
    // lower-case 'xyz' means turns about the fixed axes in that order, in radians.
    const std::string script = R"(
import sys
import numpy as np
from scipy.spatial.transform import Rotation
v = np.array(open(sys.argv[1]).read().split(), dtype=float)
world, parents, written = (v[16 * i:16 * i + 16].reshape(4, 4) for i in range(3))
pos, rot, sca = v[48:51], v[51:54], v[54:57]
local = world @ np.linalg.inv(parents)
assert np.allclose(local, written, atol=1e-9), (local, written)
scale = np.linalg.norm(written[:3, :3], axis=1)
assert np.allclose(sca, scale, atol=1e-9), (sca, scale)
rotation = written[:3, :3] / scale[:, None]
euler = Rotation.from_matrix(rotation.T).as_euler('xyz')
assert np.allclose(rot, euler, atol=1e-9), (rot, euler)
assert np.allclose(pos, written[3, :3], atol=1e-12)
)";
    // A failed assert in the script ends Python with a nonzero exit status.
    EXPECT_EQ(qm::testing::runPython(folder, script, folder / "numbers.txt"), 0);
}

// Holes in the rig read neutral values: a finite matrix comes back and nothing fails.
TEST_F(CameraNavigation, MissingPartsGiveFiniteMatrices) {
    // Each rig aims at a particular guard. A zero focal length makes panning and framing return
    // early, a flat parent gives scales that cannot be divided by, and the camera looking straight
    // down has parallel view and up axes, so orbiting has no axis to tilt about.
    const struct {
        const char* name;
        const char* vsa;
    } rigs[] = {
        {"no transform", "camera bare;"},
        {"no lens or sensor", "camera plain;\nxform holder: .children[*] = plain;"},
        {"zero focal length",
         "thinLens flat: .steps[0].focalLen = 0;\ncamera c0: .lens = flat;\n"
         "xform h0: .children[*] = c0;"},
        {"flat parent",
         "thinLens l1;\nsensor s1;\ncamera c1: .lens = l1; .sensor = s1;\n"
         "xform h1: .children[*] = c1;\n"
         "xform flat1: .steps[0].xform = mat4(0 0 0 0 0 0 0 0 0 0 1 0 0 0 0 1);\n"
         "  .children[*] = h1;"},
        {"looking straight down",
         "thinLens l2;\ncamera c2: .lens = l2;\n"
         "xform h2: .steps[0].xform = mat4(1 0 0 0 0 0 1 0 0 0 -1 0 0 0 5 1);\n"
         "  .children[*] = c2;"},
    };
    for (const auto& rig : rigs) {
        SCOPED_TRACE(rig.name);
        Scene scene;
        ASSERT_TRUE(scene.loadDefs("load-core-nodes-only"));
        ASSERT_TRUE(impl::parseVsa(static_cast<impl::Scene*>(scene.impl()), rig.vsa));
        Path leaf;
        for (Node node : scene.nodes("camera")) leaf = scene.firstPathTo(node);
        // A braced list is evaluated from left to right, so each move starts from the matrix and
        // focus left by the one before it.
        for (const math::Mat4& m :
             {orbitCamera(leaf, math::Vec2d(30, 40)), panCamera(leaf, math::Vec2d(0.5, 0.5), true),
              zoomCamera(leaf, math::Vec2d(5, 5), true),
              zoomExtents(leaf, math::Vec3d(1, 1, 1), 3.0)}) {
            for (double v : m.m) EXPECT_TRUE(std::isfinite(v));
        }
    }
}

}  // namespace
}  // namespace qm::vessa_sdk
