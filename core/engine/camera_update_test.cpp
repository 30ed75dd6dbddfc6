/*
 * Checks how Scene::updateCamera finds the active camera, refuses one that cannot be rendered and
 * picks the thin or thick lens camera. The fixture builds a small node scene that passes, and a
 * test then changes one input, runs the update with chosen flags and reads the result, the console
 * text and the scene's camera fields. The SDK scene and the engine scene work on the same nodes,
 * so an input changed through a node is seen by the next update. State carries over within a test,
 * which is why restore() exists and why some steps depend on their order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "core/engine/engine_scene.h"
#include "corelib/test_support.h"
#include "sdk/api/input_handle.h"
#include "sdk/testing/interface_doubles_test_support.h"

namespace qm::vessa {
namespace {

using vessa_sdk::testing::Counted;

// A type that is a thick lens only by inheritance, to show that the choice follows the base types
// and not the exact type name.
constexpr const char* kLensTypes = R"({
    "telephotoLens": {"bases": ["thickLens"]}
})";

// The active camera "Cam1" under an xform of the world, with a thin lens and a sensor that pass
// every check.
struct CameraUpdate : ::testing::Test {
    vessa_sdk::Scene sdk;
    vessa_sdk::Node settings, world, holder, camera, lens, sensor;
    Scene scene;

    // The extra type is parsed after the core definitions, since its base comes from them. The
    // engine scene gets the SDK scene last, once the camera is complete.
    void SetUp() override {
        ASSERT_TRUE(sdk.loadDefs("load-core-nodes-only"));
        ASSERT_TRUE(sdk.parseDefs(kLensTypes));
        settings = sdk.settings(true);
        world = sdk.world(true);
        holder = sdk.createNode("xform", "CamXform");
        ASSERT_TRUE(holder.parentTo(world));
        camera = sdk.createNode("camera", "Cam1");
        lens = sdk.createNode("thinLens", "Lens1");
        sensor = sdk.createNode("sensor", "Sensor1");
        restore();
        scene.sdkScene = sdk;
    }
    // The camera as SetUp leaves it.
    void restore() {
        // Parents the camera only when it has no place under the xform, as after the "no path"
        // row; otherwise it would be parented a second time.
        if (camera.indexIn(holder) < 0) {
            ASSERT_TRUE(camera.parentTo(holder));
        }
        camera.input("lens") = lens;
        camera.input("sensor") = sensor;
        camera.input("resolution") = math::Vec2d(640, 480);
        sensor.input("size") = math::Vec2d(36, 24);
        settings.input("camera") = camera;
    }
    // Stored as it is, past the input's own minimum, as a scene file may hold it.
    void setResolution(double x, double y) {
        camera.input("resolution").impl()->setVec2(math::Vec2d(x, y));
    }
    // Runs a full camera update unless other flags are given. The console text is returned and the
    // outcome goes to `result`, so read `result` only after the call.
    std::string update(UpdateFlags flags = UpdateFlags({UpdateFlag::Camera})) {
        return qm::testing::consoleOutputOf([&] { result = scene.updateCamera(&flags); });
    }
    bool result = false;
};

// Every check that refuses the camera, with its message; the camera keeps the lens camera it had.
TEST_F(CameraUpdate, RefusesWhatCannotRenderWithOneMessage) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The messages carry the rounded pixel counts, not the stored values: 31.4 shows as 31, NaN as
    // 0, and 1e300 saturates at 2147483647, which leaves the height of 20 to refuse the camera.
    const struct {
        const char* what;
        std::function<void(CameraUpdate&)> change;
        const char* message;
    } rows[] = {
        {"no camera", [](CameraUpdate& t) { t.settings.input("camera") = vessa_sdk::Node(); },
         "No active camera found in the scene."},
        {"no path", [](CameraUpdate& t) { ASSERT_TRUE(t.camera.unparentFrom(t.holder)); },
         "No parent xform found for the current camera 'Cam1'."},
        {"no lens", [](CameraUpdate& t) { t.camera.input("lens") = vessa_sdk::Node(); },
         "Cannot render with camera 'Cam1' as it has no lens."},
        {"no sensor", [](CameraUpdate& t) { t.camera.input("sensor") = vessa_sdk::Node(); },
         "Cannot render with camera 'Cam1' as it has no sensor."},
        {"31.4 wide", [](CameraUpdate& t) { t.setResolution(31.4, 100); },
         "Cannot render camera 'Cam1' as has resolution 31 x 100 (minimum: 32 x 32)."},
        {"31.4 high", [](CameraUpdate& t) { t.setResolution(100, 31.4); },
         "Cannot render camera 'Cam1' as has resolution 100 x 31 (minimum: 32 x 32)."},
        {"NaN wide", [nan](CameraUpdate& t) { t.setResolution(nan, 100); },
         "Cannot render camera 'Cam1' as has resolution 0 x 100 (minimum: 32 x 32)."},
        {"huge and low", [](CameraUpdate& t) { t.setResolution(1e300, 20); },
         "Cannot render camera 'Cam1' as has resolution 2147483647 x 20 (minimum: 32 x 32)."},
        {"negative", [](CameraUpdate& t) { t.setResolution(-1e300, 64); },
         "Cannot render camera 'Cam1' as has resolution -2147483648 x 64 (minimum: 32 x 32)."},
        {"thin sensor",
         [](CameraUpdate& t) { t.sensor.input("size") = math::Vec2d(0.0009, 0.001); },
         "Cannot render sensor 'Sensor1' as it has size 0.000900 x 0.001000 (minimum: 0.001 x "
         "0.001)."},
        {"low sensor", [](CameraUpdate& t) { t.sensor.input("size") = math::Vec2d(0.001, 0.0009); },
         "Cannot render sensor 'Sensor1' as it has size 0.001000 x 0.000900 (minimum: 0.001 x "
         "0.001)."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // Undoes the row before, so that one fault at a time is present and the expected check is
        // the one that speaks.
        restore();
        // The camera has a thin lens, so an update that got as far as choosing would replace this
        // pointer. Finding it unchanged proves that the refusal came first.
        scene.currentCamera = &scene.thickLens;
        row.change(*this);
        UpdateFlags flags{UpdateFlag::Camera};
        // A local that hides the fixture's member; it starts as true so that the update itself
        // must turn it false.
        bool result = true;
        const std::string log =
            qm::testing::consoleOutputOf([&] { result = scene.updateCamera(&flags); });
        EXPECT_FALSE(result);
        EXPECT_NE(log.find(row.message), std::string::npos) << log;
        EXPECT_EQ(scene.currentCamera, &scene.thickLens);
    }
}

// The leaf is what was found on the path, the scene's camera what was expected.
struct WrongLeafScene : vessa_sdk::testing::SceneDouble {
    WrongLeafScene(vessa_sdk::Node active, vessa_sdk::Node leaf) : active(active), leaf(leaf) {}
    struct LeafPath : vessa_sdk::testing::PathDouble {
        explicit LeafPath(vessa_sdk::Node leaf) : node(leaf) {}
        // The method is const but must return a mutable node pointer, hence the cast before
        // impl().
        vessa_sdk::interfaces::INode* leaf() const override {
            return const_cast<vessa_sdk::Node&>(node).impl();
        }
        vessa_sdk::Node node;
    };
    vessa_sdk::interfaces::INode* camera() const override {
        return const_cast<vessa_sdk::Node&>(active).impl();
    }
    // Ignores which node is asked for and always returns a path that ends in the given leaf.
    vessa_sdk::interfaces::IPath* firstPathTo(vessa_sdk::interfaces::INode*, bool) const override {
        // The caller adopts the reference handed out.
        auto* path = new Counted<LeafPath>(nullptr, leaf);
        path->incRef();
        return path;
    }
    vessa_sdk::Node active, leaf;
};

TEST_F(CameraUpdate, WrongLeafNamesTheCameraExpectedAndTheLeafFound) {
    const vessa_sdk::Node other = sdk.createNode("camera", "Cam2");
    // The scene now reports Cam1 as active while its path ends in Cam2. The leaf is compared
    // before the lens and sensor are read, so Cam2 needs neither.
    scene.sdkScene = vessa_sdk::Scene(new Counted<WrongLeafScene>(nullptr, camera, other));
    bool result = true;
    const std::string log = qm::testing::consoleOutputOf([&] {
        UpdateFlags flags{UpdateFlag::Camera};
        result = scene.updateCamera(&flags);
    });
    EXPECT_FALSE(result);
    EXPECT_NE(log.find("Camera path refers to the wrong camera (expected 'Cam1', found 'Cam2')"),
              std::string::npos)
        << log;
    // Puts the real scene back in place of the double.
    scene.sdkScene = sdk;
}

// The limits themselves pass: no check refuses, the camera and its path are kept, and the lens
// camera renders from what its sensor read.
TEST_F(CameraUpdate, ResolutionAndSensorAtTheirLimitsPass) {
    // The limits are inclusive and apply after rounding: 31.5 rounds away from zero to 32 and
    // passes, and so does a side of exactly 0.001.
    const struct {
        math::Vec2d resolution, size;
    } rows[] = {{{31.5, 100}, {36, 24}}, {{32, 32}, {0.001, 0.001}}, {{100, 31.5}, {1, 0.001}}};
    for (const auto& row : rows) {
        setResolution(row.resolution.x, row.resolution.y);
        sensor.input("size") = row.size;
        const std::string log = update();
        EXPECT_EQ(log.find("Cannot render camera"), std::string::npos) << log;
        EXPECT_EQ(log.find("Cannot render sensor"), std::string::npos) << log;
        EXPECT_EQ(scene.cameraNode, camera);
        EXPECT_EQ(scene.cameraPath.leaf(), camera);
        EXPECT_EQ(scene.currentCamera, &scene.thinLens);
        EXPECT_TRUE(result) << log;
        EXPECT_TRUE(scene.currentCamera->valid());
        // The lens camera must arrive at the same whole pixels as the check did, so 31.5 has to
        // give 32 here too.
        EXPECT_EQ(scene.currentCamera->resolution(),
                  math::Vec2u(unsigned(std::round(row.resolution.x)),
                              unsigned(std::round(row.resolution.y))));
    }
}

TEST_F(CameraUpdate, LensTypeChoosesTheLensCamera) {
    const struct {
        const char* type;
        bool thick;
    } rows[] = {{"thinLens", false}, {"thickLens", true}, {"telephotoLens", true}};
    for (const auto& row : rows) {
        camera.input("lens") = sdk.createNode(row.type);
        update();
        // The two lens cameras have different types, so both branches are cast to the common base
        // for the conditional to compile.
        EXPECT_EQ(scene.currentCamera, row.thick ? static_cast<Camera*>(&scene.thickLens)
                                                 : static_cast<Camera*>(&scene.thinLens))
            << row.type;
    }
}

// Only a full camera update reads the lens type again; a moved camera keeps its lens camera and
// skips the checks.
TEST_F(CameraUpdate, TransformOnlyKeepsTheLensCamera) {
    update();
    ASSERT_EQ(scene.currentCamera, &scene.thinLens);
    // The lens input changes, but the next update is told only of a moved camera and so does not
    // look at it.
    camera.input("lens") = sdk.createNode("thickLens", "Thick1");
    update(UpdateFlags({UpdateFlag::CameraTransform}));
    EXPECT_EQ(scene.currentCamera, &scene.thinLens);

    // A full update would refuse 10 x 10. The missing message shows that the checks were not run.
    setResolution(10, 10);
    EXPECT_EQ(update(UpdateFlags({UpdateFlag::CameraTransform})).find("has resolution"),
              std::string::npos);
    EXPECT_EQ(scene.currentCamera, &scene.thinLens);

    // The size must be valid again, because the next update does run the checks.
    setResolution(640, 480);
    // The shortcut needs the transform flag alone. Together with the camera flag a full update
    // runs and at last picks up the thick lens.
    update(UpdateFlags({UpdateFlag::CameraTransform, UpdateFlag::Camera}));
    EXPECT_EQ(scene.currentCamera, &scene.thickLens);
}

// The camera and its path are replaced even when a later check fails.
TEST_F(CameraUpdate, CameraAndPathReplacedByAFailedUpdate) {
    // A missing lens is noticed only after the node and path have been stored, so both are set
    // although the update fails.
    camera.input("lens") = vessa_sdk::Node();
    update();
    EXPECT_EQ(scene.cameraNode, camera);
    EXPECT_EQ(scene.cameraPath.leaf(), camera);
    // Without an active camera the node becomes empty, and the path is cleared with it so that it
    // cannot go on naming the former camera.
    settings.input("camera") = vessa_sdk::Node();
    update();
    EXPECT_FALSE(scene.cameraNode);
    EXPECT_FALSE(scene.cameraPath);
}

}  // namespace
}  // namespace qm::vessa
