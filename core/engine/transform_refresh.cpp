// The transform-only road of the scene update: when an edit only moved things, the existing user
// instances re-read their transforms in parallel instead of being rebuilt.
#include <tbb/blocked_range.h>
#include <tbb/enumerable_thread_specific.h>
#include <tbb/parallel_for.h>

#include <atomic>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/engine/engine_scene.h"
#include "core/engine/path_instances.h"
#include "sdk/api/node_handle.h"
#include "sdk/api/path_handle.h"
#include "sdk/model/path.h"

namespace qm::vessa {

namespace {

// The instancer elements of one path, refreshed together from one matrix list.
struct InstancerGroup {
    vessa_sdk::Path path;
    std::vector<Instance*> instances;
};
// Keyed by the identity of the path's node-model object: instances of one path share it.
using InstancerGroups = std::unordered_map<const void*, InstancerGroup>;

// Guards insertions into the groups of whichever refresh runs.
std::mutex& groupMutex() {
    static std::mutex* mutex = new std::mutex;  // never destroyed: no order problem at exit
    return *mutex;
}

// What one worker of the first loop found: instancer elements to group and nodes to mark dirty.
// Both are handed over after the loop, so the workers share nothing but the failure word.
struct FirstLoopFindings {
    std::vector<Instance*> elements;
    std::vector<vessa_sdk::Node> dirtyNodes;
};

// Refreshes one ordinary instance; false when a non-mesh instance could not re-read its
// transform (a mesh instance is always given one).
bool refreshOrdinary(Instance& instance, std::vector<vessa_sdk::Node>& dirtyNodes) {
    const vessa_sdk::Node& node = instance.surface->node;
    if (!node || !node.isTypeOf("mesh")) return instance.updateTransform(0.0);
    if (instance.path.count() > 1) dirtyNodes.push_back(instance.path.nodes()[1]);
    using math::operator*;
    const math::Mat4d placed =
        proxyFrame(node, instance.surface) * instance.path.transform(0.0, ~uint64(0));
    instance.setTransform(math::Mat4d::transpose(placed), true);
    return true;
}

// The first loop: every ordinary user instance re-reads its transform; instancer elements are
// grouped by path for the second loop. A non-mesh instance that fails raises `failed`.
void refreshInstanceTransforms(InstancerGroups& groups, std::atomic<int32>& failed, Scene& scene) {
    const uint64 count = scene.instances.size();
    if (count <= Scene::kReservedInstances) return;
    tbb::enumerable_thread_specific<FirstLoopFindings> findings;
    tbb::parallel_for(
        tbb::blocked_range<uint64>(Scene::kReservedInstances, count),
        [&](const tbb::blocked_range<uint64>& range) {
            FirstLoopFindings& mine = findings.local();
            const uint64 firstElement = mine.elements.size();
            for (uint64 i = range.begin(); i != range.end(); ++i) {
                Instance* instance = scene.instances[i];
                if (!instance || !instance->surface) continue;
                if (instance->elementIndex >= 0) {
                    mine.elements.push_back(instance);
                    continue;
                }
                if (!refreshOrdinary(*instance, mine.dirtyNodes)) failed.exchange(1);
            }
            // One lock per range rather than per element keeps 10^6 elements cheap.
            std::lock_guard<std::mutex> lock(groupMutex());
            for (uint64 e = firstElement; e < mine.elements.size(); ++e) {
                Instance* element = mine.elements[e];
                InstancerGroup& group = groups[element->path.impl()];
                if (!group.path) group.path = element->path;
                group.instances.push_back(element);
            }
        },
        tbb::static_partitioner());
    // Marking a node shared by many instances from several threads would race on its flag.
    std::unordered_set<const void*> marked;
    for (FirstLoopFindings& mine : findings)
        for (const vessa_sdk::Node& node : mine.dirtyNodes)
            if (marked.insert(node.impl()).second) vessa_sdk::Node(node).setDirty(true);
}

// The second loop: each instancer path asks the node model once for all its element matrices
// and hands every element instance its own; elements past the list keep their transform.
void refreshInstancerTransforms(const std::vector<vessa_sdk::Path>& paths,
                                const InstancerGroups& groups, Scene& scene) {
    tbb::parallel_for(
        tbb::blocked_range<uint64>(0, paths.size()),
        [&](const tbb::blocked_range<uint64>& range) {
            for (uint64 p = range.begin(); p != range.end(); ++p) {
                const vessa_sdk::Path& path = paths[p];
                const auto found = groups.find(path.impl());
                if (found == groups.end()) continue;
                const std::vector<Instance*>& members = found->second.instances;
                const auto* impl = static_cast<const vessa_sdk::impl::Path*>(path.impl());
                const ds::Vector<math::Mat4> worlds = impl->instanceTransforms();
                // The same frame the instances were placed with: the leaf's own surface.
                const vessa_sdk::Node leaf = path.leaf();
                const auto* entry = scene.surfaceMap.find(leaf);
                const math::Mat4d frame = proxyFrame(leaf, entry ? entry->value : nullptr);
                tbb::parallel_for(
                    tbb::blocked_range<uint64>(0, members.size()),
                    [&](const tbb::blocked_range<uint64>& slice) {
                        using math::operator*;
                        for (uint64 m = slice.begin(); m != slice.end(); ++m) {
                            Instance* instance = members[m];
                            const uint64 k = uint64(instance->elementIndex);
                            if (k >= worlds.size()) continue;
                            instance->setTransform(math::Mat4d::transpose(frame * worlds[k]), true);
                        }
                    },
                    tbb::static_partitioner());
            }
        },
        tbb::static_partitioner());
}

}  // namespace

bool Scene::refreshTransformsOnly() {
    InstancerGroups groups(256);
    std::atomic<int32> failed{0};
    refreshInstanceTransforms(groups, failed, *this);
    if (!groups.empty()) {
        std::vector<vessa_sdk::Path> paths;
        paths.reserve(groups.size());
        for (const auto& entry : groups) paths.push_back(entry.second.path);
        refreshInstancerTransforms(paths, groups, *this);
    }
    return failed.load() == 0;
}

}  // namespace qm::vessa
