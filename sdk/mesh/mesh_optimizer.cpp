#include "sdk/mesh/mesh_optimizer.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <vector>

#include "corelib/os/processors.h"
#include "corelib/thread_region_pool.h"
#include "sdk/mesh/mesh_weld.h"
#include "sdk/model/buffer_views.h"
#include "sdk/model/hierarchy_reads.h"
#include "sdk/model/mesh_check.h"
#include "sdk/values/value.h"

namespace qm::vessa_sdk::impl {

using namespace hierarchy;

namespace {

// A mesh given by an ad hoc "triangles" list and no polygons gets the polygon list of the node
// type, each triangle (a, b, c) as (a, b, c, c), and is marked as not optimized yet.
void polygonsFromTriangles(Node& mesh) {
    if (asVec4uBuffer(inputOf(&mesh, "polygons", AttrType_Null)).count != 0) return;
    const BufRef triangles =
        storedBufferAs(inputOf(&mesh, "triangles", AttrType_Null), DataType::Vec3u);
    if (triangles.count == 0) return;
    auto* polygons = static_cast<math::Vec4u*>(
        std::malloc(triangles.count * sizeof(math::Vec4u) + Value::kBufferSlack));
    if (!polygons) return;
    for (uint64 k = 0; k < triangles.count; ++k) {
        const auto* t = static_cast<const math::Vec3u*>(triangles.element(k));
        polygons[k] = math::Vec4u(t->x, t->y, t->z, t->z);
    }
    mesh.removeInput("triangles");
    mesh.createInput("polygons", AttrType_Buffer)
        ->setBuffer(
            BufRef{polygons, DataType::Vec4u, triangles.count, sizeof(math::Vec4u), 0, true});
    mesh.createInput("optimized", AttrType_Bool)->setBool(false);
}

bool isOptimized(const Node& mesh) {
    const Input* optimized = inputOf(const_cast<Node*>(&mesh), "optimized", AttrType_Bool);
    bool value = false;
    return optimized && optimized->asBool(value, false, nullptr) && value;
}

// One node of the job; false when it is a mesh that fails its check.
bool optimizeNode(interfaces::INode* node) {
    Node* mesh = implOf(node);
    if (!mesh || !mesh->isTypeOf("mesh")) return true;
    polygonsFromTriangles(*mesh);
    if (!mesh->checkMesh().isEmpty()) return false;
    if (isOptimized(*mesh)) return true;
    mesh->createInput("optimized", AttrType_Bool)->setBool(true);
    // Welding changes one set of vertices; with motion steps the steps would part ways.
    Input* steps = inputOf(mesh, "steps", AttrType_Array);
    if (!steps || steps->inputCount() != 1) return true;
    weldMeshStep(elementOf(steps, 0), asVec4uBuffer(inputOf(mesh, "polygons", AttrType_Null)),
                 polygonVertexCount(vessa_sdk::Node(node)));
    return true;
}

}  // namespace

bool optimizeMeshes(const NodeVector& nodes) {
    // A node listed twice would be edited by two workers at once: each is handled once.
    std::vector<interfaces::INode*> list;
    list.reserve(nodes.size());
    for (const vessa_sdk::Node& node : nodes)
        list.push_back(const_cast<interfaces::INode*>(node.impl()));
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());

    std::atomic<size_t> next{0};
    // Written by every worker whose mesh fails.
    std::atomic<bool> allPassed{true};
    const auto work = [&] {
        for (size_t i = next.fetch_add(1); i < list.size(); i = next.fetch_add(1))
            if (!optimizeNode(list[i])) allPassed.store(false);
    };
    // The calling thread is one of the workers, with a pool's plain threads rather than oneTBB
    // tasks beside it: oneTBB is not instrumented, so its hand-over of tasks would hide every
    // edit of the workers from ThreadSanitizer's view of the scene. A worker per mesh at most;
    // one mesh takes no thread.
    const size_t workers = std::min<size_t>(list.size(), std::max(1u, os::numLogicalProcessors()));
    vessa::ThreadRegionPoolT<> helpers;
    if (workers > 1) {
        helpers.start(uint32(workers - 1));
        helpers.runAll([&](vessa::PoolWorker&) { work(); }, false);
    }
    work();
    helpers.wait();
    return allPassed.load();
}

}  // namespace qm::vessa_sdk::impl
