// Camera presets as a host drives them: it writes an input, which the node model reports to the
// camera's Changed entry point; a host may report it again with nodeChanged.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "nodes/camera/camera_presets.h"
#include "sdk/api/vessa.h"

namespace qm::vessa_sdk {
namespace {

class CameraPresets : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_scene.loadDefs("load-core-nodes-only"));
        m_scene.enableUndo();
        m_camera = m_scene.createNode("camera", "cam");
        ASSERT_TRUE(m_camera);
    }
    // Writes the input, then reports it once more, as a host's editor may.
    template <class Value>
    void edit(const char* name, Value value) {
        Input input = m_camera.input(name);
        input = value;
        m_camera.nodeChanged(input);
    }
    String preset() const { return m_camera.input("preset").asString(); }
    math::Vec2d resolution() const { return m_camera.input("resolution").asVec2(); }

    Scene m_scene;
    Node m_camera;
};

TEST_F(CameraPresets, PresetSetsItsResolutionAndStays) {
    edit("preset", "1080p");
    EXPECT_EQ(resolution(), math::Vec2d(1920, 1080));
    EXPECT_STREQ(preset().buf(), "1080p");
    edit("preset", "hd720");
    EXPECT_EQ(resolution(), math::Vec2d(1280, 720)) << "names are found whatever their case";
    edit("preset", "Targa");
    EXPECT_EQ(resolution(), math::Vec2d(1280, 720)) << "a name outside the table changes nothing";
}

TEST_F(CameraPresets, EditedResolutionSwitchesToCustom) {
    edit("preset", "720p");
    edit("resolution", math::Vec2d(800, 600));
    EXPECT_STREQ(preset().buf(), "custom");
    EXPECT_EQ(resolution(), math::Vec2d(800, 600));
    edit("resolution", math::Vec2d(640, 480));
    EXPECT_STREQ(preset().buf(), "custom");
    EXPECT_EQ(resolution(), math::Vec2d(640, 480)) << "custom leaves the resolution alone";
}

TEST_F(CameraPresets, HandlersOwnEditIsOneUndoStep) {
    edit("resolution", math::Vec2d(700, 700));
    m_scene.clearUndo();
    m_camera.input("preset") = "1080p";
    ASSERT_EQ(resolution(), math::Vec2d(1920, 1080));
    // The write and the edit it causes are one step.
    ASSERT_TRUE(m_scene.undo(1));
    EXPECT_EQ(resolution(), math::Vec2d(700, 700));
    EXPECT_STREQ(preset().buf(), "custom");
    EXPECT_FALSE(m_scene.canUndo());
}

TEST(CameraPresetTable, HoldsTheStoredNames) {
    const struct {
        const char* name;
        double width, height;
    } rows[] = {{"240p", 426, 240},       {"8kUHDTV", 7680, 4320},
                {"SQUARE3K", 3072, 3072}, {"ccirquantelntsc", 720, 486},
                {"NTSC4d", 646, 485},     {"TargaPAL", 512, 576}};
    for (const auto& row : rows)
        EXPECT_EQ(nodes::presetResolution(row.name), math::Vec2d(row.width, row.height))
            << row.name;
    EXPECT_FALSE(nodes::presetResolution("custom"));
    EXPECT_FALSE(nodes::presetResolution(" 720p"));
}

TEST(CameraPresets_NullAndOrphans, ChangeNothing) {
    cameraChanged(nullptr);
    ocioDisplayChanged(nullptr);
}

// Each thread's guard holds its own camera: a handler on one thread never mutes another's.
TEST(CameraPresetsConcurrency, TwoThreadsEditTwoCameras) {
    Scene scene;
    ASSERT_TRUE(scene.loadDefs("load-core-nodes-only"));
    Node cameras[2] = {scene.createNode("camera", "a"), scene.createNode("camera", "b")};
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                Input preset = cameras[t].input("preset");
                preset = i % 2 ? "1080p" : "720p";
                cameras[t].nodeChanged(preset);
            }
        });
    }
    for (auto& thread : threads) thread.join();
    for (const Node& camera : cameras)
        EXPECT_EQ(camera.input("resolution").asVec2(), math::Vec2d(1920, 1080));
}

}  // namespace
}  // namespace qm::vessa_sdk
