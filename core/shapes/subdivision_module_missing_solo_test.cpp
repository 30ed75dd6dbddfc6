// Subdivision without its module: this program is built into a folder of its own that has no
// "vessa" folder beside it, as a library whose modules were removed or renamed away. A mesh asked
// to subdivide stays as it was after one error naming the module; everything else works. A program
// of its own, since the module is looked for once per process.
#include <gtest/gtest.h>

#include <string>

#include "core/testing/mesh_node_test_support.h"
#include "corelib/os/module.h"
#include "corelib/path.h"
#include "corelib/test_support.h"
#include "corelib/testing/file_test_support.h"

namespace qm::vessa {
namespace {

size_t occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

struct SubdivisionModuleMissing : ::testing::Test, testing::MeshNodeScene {
    SubdivisionModuleMissing() {
        points = testing::cubeCorners();
        polygons = testing::cubeFaces();
        store();
        node["subdivision"]["level"].setInt(2);
    }
};

TEST_F(SubdivisionModuleMissing, MeshesStayUnrefinedAfterOneErrorAndScenesStillWork) {
    const std::string path =
        Path::join(Path::dir(os::modulePath(nullptr), false), "vessa/vessa_subdivision.so").buf();
    Mesh first, second;
    std::string log = qm::testing::consoleOutputOf([&] {
        EXPECT_TRUE(update(first));
        EXPECT_TRUE(update(second));
    });
    EXPECT_EQ(occurrences(log, "Cannot load the module " + path + ": "), 1u) << log;
    EXPECT_NE(log.find("cannot open shared object file"), std::string::npos) << log;
    for (const Mesh* mesh : {&first, &second}) {
        EXPECT_TRUE(mesh->valid);
        EXPECT_EQ(mesh->settings.appliedLevel, 0u);
        EXPECT_EQ(mesh->quads.size(), 6u);
        EXPECT_EQ(mesh->points.size(), 24u);  // the cube's hard edges split its corners
    }

    // The scene is written and read back, the subdivision settings with it.
    qm::testing::TempFolder folder;
    const std::string file = folder / "scene.vsa";
    vessa_sdk::Scene back;
    log = qm::testing::consoleOutputOf([&] {
        ASSERT_TRUE(scene.write(file.c_str()));
        ASSERT_TRUE(back.loadDefs("load-core-nodes-only"));
        ASSERT_TRUE(back.read(file.c_str()));
    });
    const vessa_sdk::Node shape = back.findNode("shape");
    ASSERT_FALSE(shape.isNull()) << log;
    EXPECT_EQ(shape["subdivision"]["level"].asInt(), 2);
    EXPECT_EQ(log.find("module"), std::string::npos) << log;
}

}  // namespace
}  // namespace qm::vessa
