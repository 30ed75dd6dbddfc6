// A production-shaped scene of scattered instances, built through the public handles: a few
// one-triangle meshes, one group transform per thousand instances under the world, and the
// instances, each a transform with its own matrix and one mesh as its child.
#pragma once

#include "sdk/api/input_handle.h"
#include "sdk/api/node_handle.h"
#include "sdk/api/scene_handle.h"

namespace qm::vessa_sdk::testing {

inline Scene coreNodesScene() {
    Scene scene;
    scene.loadDefs("load-core-nodes-only");
    return scene;
}

// `count` nodes in all, the world included.
inline Scene scatterScene(int64 count) {
    constexpr int64 kMeshes = 4;
    constexpr int64 kPerGroup = 1000;
    Scene scene = coreNodesScene();
    Node world = scene.world(true);
    Node meshes[kMeshes];
    const float points[] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    BufRef ref;
    ref.ptr = const_cast<float*>(points);
    ref.type = DataType::Pos3f;
    ref.count = 3;
    for (Node& mesh : meshes) {
        mesh = scene.createNode("mesh");
        mesh.input("steps").input(uint64{0}).input("points").setBuffer(ref);
    }
    const int64 instances = count - kMeshes - count / (kPerGroup + 1) - 1;
    Node group;
    for (int64 i = 0; i < instances; ++i) {
        if (i % kPerGroup == 0) {
            group = scene.createNode("xform");
            world.input("children").appendElement() = group;
        }
        Node instance = scene.createNode("xform");
        math::Mat4 place(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, double(i % 997), double(i / 997), 0,
                         1);
        instance.input("steps").input(uint64{0}).input("xform") = place;
        instance.input("children").appendElement() = meshes[i % kMeshes];
        group.input("children").appendElement() = instance;
    }
    return scene;
}

}  // namespace qm::vessa_sdk::testing
