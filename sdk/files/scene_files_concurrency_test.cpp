// Two scenes, each on a thread of its own, built, saved and read back at the same time: scenes
// share the process-wide state (the built-in definitions, the log, the name counters), never
// each other's nodes.
#include <gtest/gtest.h>

#include <barrier>
#include <string>
#include <thread>
#include <vector>

#include "corelib/testing/file_test_support.h"
#include "sdk/api/input_handle.h"
#include "sdk/api/node_handle.h"
#include "sdk/api/scene_handle.h"

namespace qm::vessa_sdk {
namespace {

using qm::testing::TempFolder;

// The scene's nodes as text, from the state on: a scene read back also lists the node library
// its types came from.
std::string textOf(Scene& scene) {
    const std::string text = scene.serialize().buf();
    const size_t state = text.find("state state:");
    return state == std::string::npos ? text : text.substr(state);
}

// What one thread did: the scene's text, and the texts of its two files read back.
struct Outcome {
    std::string built, fromText, fromBinary;
    bool wrote = false;
};

Outcome buildSaveAndRead(const std::string& folder, int index) {
    Outcome outcome;
    Scene scene;
    scene.loadDefs("load-core-nodes-only");
    Node world = scene.world(true);
    const std::string prefix = "s" + std::to_string(index) + "_";
    for (int i = 0; i < 20; ++i) {
        const std::string number = std::to_string(i);
        Node texture = scene.createNode("fileTexture", (prefix + "texture" + number).c_str());
        Node material = scene.createNode("principled", (prefix + "material" + number).c_str());
        material.input("base").input("weight").connect(texture.output("outAspect"));
        Node mesh = scene.createNode("mesh", (prefix + "mesh" + number).c_str());
        world.input("children").appendElement() = mesh;
    }
    outcome.built = textOf(scene);
    const std::string base = folder + "/scene" + std::to_string(index);
    outcome.wrote = scene.write((base + ".vsa").c_str()) && scene.write((base + ".vsx").c_str());
    Scene fromText;
    fromText.loadDefs("load-core-nodes-only");
    if (!fromText.read((base + ".vsa").c_str()).isNull()) outcome.fromText = textOf(fromText);
    Scene fromBinary;
    fromBinary.loadDefs("load-core-nodes-only");
    if (!fromBinary.read((base + ".vsx").c_str()).isNull()) outcome.fromBinary = textOf(fromBinary);
    return outcome;
}

TEST(SceneFilesConcurrency, TwoScenesOnTwoThreadsBuildSaveAndReadBack) {
    const TempFolder folder;
    std::barrier start(2);
    Outcome outcomes[2];
    {
        std::vector<std::jthread> threads;
        for (int index = 0; index < 2; ++index)
            threads.emplace_back([&, index] {
                start.arrive_and_wait();
                outcomes[index] = buildSaveAndRead(folder.path(), index);
            });
    }
    for (const Outcome& outcome : outcomes) {
        ASSERT_TRUE(outcome.wrote);
        EXPECT_NE(outcome.built.find("outAspect"), std::string::npos);
        EXPECT_EQ(outcome.fromText, outcome.built);
        EXPECT_EQ(outcome.fromBinary, outcome.built);
    }
    // Each scene holds its own nodes only.
    EXPECT_NE(outcomes[0].built.find("s0_mesh19"), std::string::npos);
    EXPECT_EQ(outcomes[0].built.find("s1_"), std::string::npos);
    EXPECT_NE(outcomes[1].built.find("s1_mesh19"), std::string::npos);
    EXPECT_EQ(outcomes[1].built.find("s0_"), std::string::npos);
}

}  // namespace
}  // namespace qm::vessa_sdk
