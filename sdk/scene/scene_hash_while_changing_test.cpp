#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "sdk/api/input_handle.h"
#include "sdk/api/node_handle.h"
#include "sdk/api/scene_handle.h"
#include "sdk/testing/scatter_scene_test_support.h"

// A hash computed while another thread changes the scene may miss the change: it is answered but
// never kept, so the next hash sees the scene as it is. The changes race the hash's reads of the
// values they write, as a host's that edits while it hashes does: the suite is named so that the
// ThreadSanitizer leg, which would report that race, leaves it out.
namespace qm::vessa_sdk::testing {
namespace {

// An exclusion that excludes nothing: asked with it, the hash is computed afresh.
const StringVector kFresh = {"noSuchInput"};

// The changes come halfway through the hash, as long as a hash took before: on nodes all over
// the scene, so that the hash has passed some of them. Whenever they come, the next hash must be
// the scene's as it is.
TEST(SceneHashWhileChanging, AChangeDuringAHashIsNotKeptInTheCache) {
    Scene scene = coreNodesScene();
    Node world = scene.world(true);
    std::vector<Node> placed;
    for (int i = 0; i < 5000; ++i) {
        Node node = scene.createNode("xform");
        world.input("children").appendElement() = node;
        placed.push_back(node);
    }
    const auto started = std::chrono::steady_clock::now();
    (void)scene.hash(kFresh);
    const auto halfAHash = (std::chrono::steady_clock::now() - started) / 2;
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        std::atomic<bool> hashing{false};
        std::thread hasher([&] {
            hashing.store(true);
            (void)scene.hash();
        });
        while (!hashing.load()) std::this_thread::yield();
        std::this_thread::sleep_for(halfAHash);
        const math::Mat4 moved(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, double(round + 1), 0, 0, 1);
        for (std::size_t i = 0; i < placed.size(); i += placed.size() / 8)
            placed[i].input("steps").input(uint64{0}).input("xform") = moved;
        hasher.join();
        const uint64 answered = scene.hash();
        EXPECT_EQ(answered, scene.hash(kFresh));
    }
}

}  // namespace
}  // namespace qm::vessa_sdk::testing
