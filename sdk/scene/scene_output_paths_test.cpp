/*
 * Checks the image and VSI paths a scene derives for its passes from its location, the pass type,
 * an output name and an override. The fixture adds a temporary folder to a ready-made scene, so
 * expected paths can be spelled out in full. Refusals are checked through both the returned path
 * and the captured log.
 */
#include <gtest/gtest.h>

#include <string>

#include "corelib/testing/file_test_support.h"
#include "sdk/testing/render_scene_test_support.h"

namespace qm::vessa_sdk::testing {
namespace {

struct OutputPaths : RenderSceneFixture {
    qm::testing::TempFolder folder;
    std::string at(const char* name) { return folder / name; }
    std::string pathOf(const Node& pass) { return scene.outputPath(pass).buf(); }
};

TEST_F(OutputPaths, PassesOfASavedSceneAreNamedAfterItAndToldApart) {
    scene.setLocation(at("kitchen.vsa").c_str());
    // Three passes of one type compete for kitchen_albedo: the first keeps it bare, the next two
    // get 1 and 2.
    const Node albedo[] = {addExtraPass("albedoPass"), addExtraPass("albedoPass"),
                           addExtraPass("albedoPass")};
    const Node z = addExtraPass("zPass");
    EXPECT_EQ(pathOf(beauty), at("kitchen.png"));
    EXPECT_EQ(pathOf(albedo[0]), at("kitchen_albedo.png"));
    EXPECT_EQ(pathOf(albedo[1]), at("kitchen_albedo1.png"));
    EXPECT_EQ(pathOf(albedo[2]), at("kitchen_albedo2.png"));
    EXPECT_EQ(pathOf(z), at("kitchen_z.png"));
    EXPECT_EQ(std::string(scene.vsiPath(beauty).buf()), at("kitchen.vsi"));
    EXPECT_EQ(std::string(scene.vsiTempPath(beauty).buf()), at("kitchen.vsi.tmp"));
}

TEST_F(OutputPaths, AnExtraPassNamedLikeTheSceneTakesTheSuffix) {
    scene.setLocation(at("kitchen.vsa").c_str());
    Node named = addExtraPass("albedoPass");
    // The name replaces the whole stem, so it collides with the beauty pass, which keeps
    // kitchen.png.
    named.input("outputName") = "kitchen";
    EXPECT_EQ(pathOf(beauty), at("kitchen.png"));
    EXPECT_EQ(pathOf(named), at("kitchen1.png"));
}

TEST_F(OutputPaths, AnUnsavedSceneIsUntitledInTheUserOutputFolder) {
    const String dir = scene.outputDir(true);
    EXPECT_FALSE(dir.isEmpty());
    EXPECT_EQ(pathOf(beauty), std::string(dir.buf()) + "/untitled.png");
}

TEST_F(OutputPaths, WrongNodesAreRefusedWithTheirMessage) {
    // The marker tells a returned empty path from a lambda that never assigned one.
    std::string path = "unset";
    std::string log = logOf([&] { path = pathOf(camera); });
    EXPECT_EQ(path, "");
    EXPECT_NE(log.find("Cannot compute output path for camera node 'Cam1'."), std::string::npos)
        << log;
    log = logOf([&] { path = pathOf(Node()); });
    // A null node has no type or name, hence the double space and the empty quotes.
    EXPECT_NE(log.find("Cannot compute output path for  node ''."), std::string::npos) << log;

    scene.setLocation(at("kitchen.vsa").c_str());
    beauty.input("overridePath") = camera;
    log = logOf([&] { path = pathOf(beauty); });
    EXPECT_EQ(path, at("kitchen.png"));
    // The input may refuse the camera, and then no message is due; the default path is expected
    // either way.
    if (beauty.input("overridePath").asNode()) {
        EXPECT_NE(log.find("Found node of type 'camera' at " + std::string(beauty.name().buf()) +
                           ":overridePath, expected outputImagePath."),
                  std::string::npos)
            << log;
    }

    Node albedo = addExtraPass("albedoPass");
    log = logOf([&] { path = scene.vsiPath(albedo).buf(); });
    EXPECT_EQ(path, at("kitchen_albedo.vsi"));
    // The message does not stop the query: the path above is still computed.
    EXPECT_NE(log.find("Computing VSI path for non-beauty pass"), std::string::npos) << log;
}

}  // namespace
}  // namespace qm::vessa_sdk::testing
