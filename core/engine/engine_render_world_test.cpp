// The engine scene as the render world of a render context: a saved scene loaded, prepared and
// then moved interactively.
#include "core/engine/engine_render_world.h"

#include <gmock/gmock.h>

#include <string>

#include "core/testing/render_world_test_support.h"
#include "core/world/render_scene.h"
#include "corelib/testing/file_test_support.h"
#include "sdk/api/input_handle.h"

namespace qm::vessa::testing {
namespace {

using F = UpdateFlag;

// An area light the scene update reaches: it walks the paths to geometry nodes only.
constexpr const char* kPanelType = R"({"panelLight": {"bases": ["areaLight", "geometry"]}})";

struct EngineWorld : RenderWorldFixture {
    qm::testing::TempFolder folder;
    RenderScene context;
    std::vector<float3> corners = cubeCorners();
    std::vector<math::Vec4u> faces = cubeFaces();

    void SetUp() override {
        RenderWorldFixture::SetUp();
        ASSERT_TRUE(sdk.parseDefs(kPanelType));
    }

    // Writes the fixture's scene with a camera, a moving sphere, a mesh, an area light and a
    // ground plane, and answers a new document read back from the file.
    vessa_sdk::Scene savedScene() {
        vessa_sdk::Node settings = sdk.settings(true);
        activeCamera(under(world, "xform", "camXform"), "cam");
        EXPECT_TRUE(settings.input("beautyPass").setNode(sdk.createNode("beautyPass", "beauty")));
        EXPECT_TRUE(settings.input("groundPlane").setNode(sdk.createNode("groundPlane", "ground")));
        under(under(world, "xform", "mover"), "sphere", "ball");
        vessa_sdk::Node shape = under(world, "mesh", "shape");
        vessa_sdk::Input steps = shape["steps"];
        if (steps.inputCount() == 0) steps.appendElement();
        MeshNodeScene::view(shape["polygons"], faces, DataType::Vec4u);
        MeshNodeScene::view(steps[uint64(0)]["points"], corners, DataType::Pos3f);
        under(world, "panelLight", "panel");
        const std::string path = folder / "saved.vsa";
        EXPECT_TRUE(sdk.write(path.c_str()));

        vessa_sdk::Scene loaded;
        EXPECT_TRUE(loaded.loadDefs("load-core-nodes-only"));
        EXPECT_TRUE(loaded.parseDefs(kGeometryTypes));
        EXPECT_TRUE(loaded.parseDefs(kPanelType));
        EXPECT_TRUE(loaded.read(path.c_str()));
        return loaded;
    }
};

TEST_F(EngineWorld, ASavedSceneIsPreparedAndMovedOnTheTransformRoad) {
    ASSERT_TRUE(context.setSdkScene(savedScene()));
    EngineRenderWorld engine(context);
    bool prepared = false;
    const std::string prepareLog = logOf([&] { prepared = engine.prepare(7, true); });
    EXPECT_TRUE(prepared) << prepareLog;
    Scene& scene = engine.scene();
    // The world renders the context's own render copy, not a second clone of it.
    EXPECT_EQ(scene.sdkScene, context.sdkScene());
    EXPECT_TRUE(scene.worldNode);
    EXPECT_NE(scene.embreeDevice, nullptr);
    EXPECT_EQ(engine.spacePartition(), &scene.spacePartition);
    EXPECT_EQ(engine.clipPlanes(), &scene.clipPlaneRecords);
    EXPECT_NE(engine.currentCamera(), nullptr);
    EXPECT_EQ(scene.instances.size() >= Scene::kReservedInstances, true);
    // Every visible leaf has its surface, and its instances are filed under its path's keys.
    vessa_sdk::Scene copy = context.sdkScene();
    const vessa_sdk::Node copyWorld = copy.world(false);
    for (const char* leafName : {"ball", "shape", "panel"}) {
        SCOPED_TRACE(leafName);
        const vessa_sdk::Node leaf = copy.findNode(leafName);
        ASSERT_TRUE(leaf);
        const auto* surface = scene.surfaceMap.find(leaf);
        ASSERT_NE(surface, nullptr);
        ASSERT_NE(surface->value, nullptr);
        const std::vector<uint64> keys = scene.pathInstanceKeys(copyWorld.firstPathTo(leaf));
        ASSERT_EQ(keys.size(), 1u);
        const auto* instance = scene.instanceMap.find(keys[0]);
        ASSERT_NE(instance, nullptr);
        EXPECT_EQ(instance->value->surface, surface->value);
    }
    const vessa_sdk::Node ball = copy.findNode("ball");
    Instance* const ballInstance =
        scene.instanceMap.find(copyWorld.firstPathTo(ball).hash())->value;
    const uint64 instanceCount = scene.instances.size();

    context.interactive = true;
    vessa_sdk::Node mover = context.sdkScene().findNode("mover");
    ASSERT_TRUE(mover);
    math::Mat4d moved;
    moved.m[3] = 2.0;
    setMatrix(mover, moved);
    UpdateFlags flags{F::Transforms};
    bool updated = false;
    const std::string log = logOf([&] { updated = engine.update(flags, false, {}); });
    EXPECT_TRUE(updated) << log;
    EXPECT_TRUE(scene.interactive);
    // The transform road adds no flag for the render-world build and keeps every instance: a
    // refused move would have raised the geometry flags for a full rebuild.
    EXPECT_EQ(flags, (UpdateFlags{F::Transforms}));
    EXPECT_EQ(scene.instances.size(), instanceCount);
    EXPECT_EQ(scene.instanceMap.find(copyWorld.firstPathTo(ball).hash())->value, ballInstance);

    // A new render copy drops what the old one made, references included.
    ASSERT_TRUE(context.setSdkScene(savedScene()));
    engine.clear();
    EXPECT_FALSE(scene.sdkScene);
}

}  // namespace
}  // namespace qm::vessa::testing
