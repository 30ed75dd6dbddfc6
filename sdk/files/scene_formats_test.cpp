// Both scene file forms against each other, on a scene of the built-in node types: what one form
// keeps, the other keeps too.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corelib/testing/file_test_support.h"
#include "sdk/api/input_handle.h"
#include "sdk/api/node_handle.h"
#include "sdk/api/scene_handle.h"

namespace qm::vessa_sdk {
namespace {

using qm::testing::readBytes;
using qm::testing::TempFolder;

Scene sceneWithBuiltInTypes() {
    Scene scene;
    scene.loadDefs("load-core-nodes-only");
    return scene;
}

// The scene's text without its time line.
std::string textOf(Scene& scene) {
    std::string text = scene.serialize().buf();
    const size_t time = text.find("# time:");
    return text.erase(time, text.find('\n', time) + 1 - time);
}

// A scene of several built-in types with values of many kinds, connections, node references
// and buffers.
Scene richScene() {
    Scene scene = sceneWithBuiltInTypes();
    Node settings = scene.settings(true);
    Node world = scene.world(true);
    Node camera = scene.createNode("camera", "cam");
    camera.input("resolution") = math::Vec2(1920, 1080);
    Node sensor = scene.createNode("sensor", "film");
    sensor.input("iso") = 400.0;
    camera.input("sensor") = sensor;
    settings.input("camera") = camera;
    Node mesh = scene.createNode("mesh", "box");
    const float points[] = {0, 0, 0, 1, 0, 0, 0, 1, 0.1f};
    BufRef ref;
    ref.ptr = const_cast<float*>(points);
    ref.type = DataType::Pos3f;
    ref.count = 3;
    mesh.input("steps").input(uint64{0}).input("points").setBuffer(ref);
    world.input("children").appendElement() = mesh;
    world.input("children").appendElement() = Node();
    world.input("children").appendElement() = camera;
    Node texture = scene.createNode("fileTexture", "wood");
    texture.setPath("/textures/wood.png");
    Node principled = scene.createNode("principled", "shiny");
    const Output color = texture.output("outColor");
    if (principled.hasInput("color")) principled.input("color").connect(color);
    return scene;
}

TEST(SceneFormats, BinaryAndTextGiveTheSameSceneBack) {
    TempFolder folder;
    Scene source = richScene();
    ASSERT_TRUE(source.write((folder / "s.vsx").c_str()));
    ASSERT_TRUE(source.write((folder / "s.vsa").c_str()));

    Scene fromBinary = sceneWithBuiltInTypes();
    ASSERT_FALSE(fromBinary.read((folder / "s.vsx").c_str()).isNull());
    Scene fromText = sceneWithBuiltInTypes();
    ASSERT_FALSE(fromText.read((folder / "s.vsa").c_str()).isNull());
    EXPECT_EQ(textOf(fromBinary), textOf(fromText));
    EXPECT_EQ(textOf(fromText), textOf(source));
    // The empty entry between two node references does not come back.
    EXPECT_EQ(fromBinary.world(false).input("children").inputCount(), 2u);

    // Written again, the binary form is the same bytes after its header, which ends in 256
    // bytes 0xFF.
    ASSERT_TRUE(fromBinary.write((folder / "again.vsx").c_str()));
    const auto commands = [](const std::string& file) {
        const size_t marker = file.find(std::string(256, '\xFF'));
        return marker == std::string::npos ? std::string() : file.substr(marker + 256);
    };
    const std::string first = commands(readBytes(folder / "s.vsx"));
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(commands(readBytes(folder / "again.vsx")), first);
}

}  // namespace
}  // namespace qm::vessa_sdk
