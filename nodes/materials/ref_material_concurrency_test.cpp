// Reference materials prepared on many threads at once: they share the one template scene their
// files are read into, and each gets its copy.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "nodes/testing/material_test_support.h"

namespace qm::vessa_sdk::testing {
namespace {

// Eight scenes, each with one reference to the same file, are set up on the main thread, then
// prepared at once, one thread per reference. After the joins each scene must hold its own glass
// copy under the name its reference reports.
TEST(RefMaterialConcurrency, EightThreadsReadOneFile) {
    std::string root = std::filesystem::temp_directory_path() / "vessa-refc-XXXXXX";
    ASSERT_NE(::mkdtemp(root.data()), nullptr);
    const std::string path = root + "/shared.vsa";
    {
        Scene file;
        ASSERT_TRUE(file.loadDefs("load-core-nodes-only"));
        ASSERT_TRUE(file.createNode("glass", "shared"));
        ASSERT_TRUE(file.write(path.c_str()));
    }
    constexpr int kThreads = 8;
    std::vector<Scene> scenes(kThreads);
    std::vector<Node> refs;
    for (Scene& scene : scenes) {
        ASSERT_TRUE(scene.loadDefs("load-core-nodes-only"));
        refs.push_back(scene.createNode("refMaterial", "ref"));
        ASSERT_TRUE(refs.back().setPath(path.c_str()));
    }
    std::vector<std::thread> threads;
    // The vector of references is complete before the first thread starts, so the captured
    // references to its elements stay valid until the joins below.
    for (Node& ref : refs) threads.emplace_back([&ref] { EXPECT_TRUE(ref.nodePrep()); });
    for (std::thread& thread : threads) thread.join();
    for (int i = 0; i < kThreads; ++i) {
        const Node copy = scenes[i].findNode(refs[i].output("outNode").asString());
        ASSERT_TRUE(copy) << i;
        EXPECT_EQ(copy.type(), String("glass"));
    }
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
}

}  // namespace
}  // namespace qm::vessa_sdk::testing
