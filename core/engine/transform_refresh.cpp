// The transform-only road of the scene update: when an edit only moved things, the existing user
// instances below the moved nodes re-read their transforms in parallel instead of being rebuilt.
#include <algorithm>
#include <atomic>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/engine/engine_scene.h"
#include "core/engine/path_instances.h"
#include "core/engine/static_loop.h"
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

// Refreshes one ordinary instance; false when a non-mesh instance could not re-read its
// transform (a mesh instance is always given one).
bool refreshOrdinary(Instance& instance, const Scene& scene,
                     std::vector<vessa_sdk::Node>& dirtyNodes) {
    const vessa_sdk::Node& node = instance.surface->node;
    if (!node || !node.isTypeOf("mesh")) return instance.updateTransform(0.0);
    if (instance.path.count() > 1) dirtyNodes.push_back(instance.path.nodes()[1]);
    // The frame of the mesh's own surface: grass grown on it was placed with that frame too.
    const auto* entry = scene.surfaceMap.find(node);
    instance.setTransform(placedTransform(proxyFrame(node, entry ? entry->value : nullptr),
                                          instance.path.transform(0.0, ~uint64(0))),
                          true);
    return true;
}

// The first loop: every selected ordinary instance re-reads its transform; instancer elements
// are grouped by path for the second loop. A non-mesh instance that fails raises `failed`.
void refreshInstanceTransforms(const std::vector<Instance*>& selected, InstancerGroups& groups,
                               std::atomic<int32>& failed, const Scene& scene) {
    // Nodes to mark dirty, gathered per worker share and marked after the loop: marking a node
    // shared by many instances from several threads would race on its flag.
    std::vector<vessa_sdk::Node> dirtyNodes;
    std::mutex dirtyLock;
    staticLoop(selected.size(), [&](uint64 begin, uint64 end) {
        std::vector<Instance*> elements;
        std::vector<vessa_sdk::Node> marks;
        for (uint64 i = begin; i < end; ++i) {
            Instance* instance = selected[i];
            if (instance->elementIndex >= 0)
                elements.push_back(instance);
            else if (!refreshOrdinary(*instance, scene, marks))
                failed.exchange(1);
        }
        {
            // One lock per share rather than per element keeps 10^6 elements cheap.
            std::lock_guard<std::mutex> lock(groupMutex());
            for (Instance* element : elements) {
                InstancerGroup& group = groups[element->path.impl()];
                if (!group.path) group.path = element->path;
                group.instances.push_back(element);
            }
        }
        std::lock_guard<std::mutex> lock(dirtyLock);
        dirtyNodes.insert(dirtyNodes.end(), marks.begin(), marks.end());
    });
    std::unordered_set<const void*> marked;
    for (vessa_sdk::Node& node : dirtyNodes)
        if (marked.insert(node.impl()).second) node.setDirty(true);
}

// One instancer path's share of the second loop: its element matrices and placement frame.
struct PathMatrices {
    const std::vector<Instance*>* instances = nullptr;
    ds::Vector<math::Mat4> worlds;
    const math::Mat4d* frame = nullptr;
};

// The second loop: each instancer path asks the node model once for all its element matrices,
// then every element instance takes its own; elements past the list keep their transform.
void refreshInstancerTransforms(const std::vector<vessa_sdk::Path>& paths,
                                const InstancerGroups& groups, const Scene& scene) {
    std::vector<PathMatrices> work(paths.size());
    staticLoop(paths.size(), [&](uint64 begin, uint64 end) {
        for (uint64 p = begin; p < end; ++p) {
            const auto found = groups.find(paths[p].impl());
            if (found == groups.end()) continue;
            work[p].instances = &found->second.instances;
            const auto* impl = static_cast<const vessa_sdk::impl::Path*>(paths[p].impl());
            work[p].worlds = impl->instanceTransforms();
            // The frame the elements were placed with: that of the leaf's own surface.
            const vessa_sdk::Node leaf = paths[p].leaf();
            const auto* entry = scene.surfaceMap.find(leaf);
            work[p].frame = proxyFrame(leaf, entry ? entry->value : nullptr);
        }
    });
    // The elements of all paths in one flat loop, so one large instancer is shared out as well
    // as many small ones: firsts[p] is the flat index of path p's first element.
    std::vector<uint64> firsts(work.size() + 1, 0);
    for (uint64 p = 0; p < work.size(); ++p)
        firsts[p + 1] = firsts[p] + (work[p].instances ? work[p].instances->size() : 0);
    staticLoop(firsts.back(), [&](uint64 begin, uint64 end) {
        uint64 p =
            uint64(std::upper_bound(firsts.begin(), firsts.end(), begin) - firsts.begin()) - 1;
        for (uint64 i = begin; i < end; ++i) {
            while (i >= firsts[p + 1]) ++p;
            const PathMatrices& path = work[p];
            Instance* instance = (*path.instances)[i - firsts[p]];
            const uint64 k = uint64(instance->elementIndex);
            if (k < path.worlds.size())
                instance->setTransform(placedTransform(path.frame, path.worlds[k]), true);
        }
    });
}

}  // namespace

std::vector<Instance*> Scene::instancesBelow(const vessa_sdk::NodeVector& moved) {
    if (!moved.empty()) {
        if (!instancesByNode.built()) instancesByNode.build(instances, kReservedInstances);
        return instancesByNode.below(moved);
    }
    std::vector<Instance*> all;
    for (uint64 i = kReservedInstances; i < instances.size(); ++i)
        if (instances[i] && instances[i]->surface) all.push_back(instances[i]);
    return all;
}

bool Scene::refreshTransforms(const std::vector<Instance*>& selected) {
    InstancerGroups groups(256);
    std::atomic<int32> failed{0};
    refreshInstanceTransforms(selected, groups, failed, *this);
    if (!groups.empty()) {
        std::vector<vessa_sdk::Path> paths;
        paths.reserve(groups.size());
        for (const auto& entry : groups) paths.push_back(entry.second.path);
        refreshInstancerTransforms(paths, groups, *this);
    }
    return failed.load() == 0;
}

bool Scene::refreshTransformsOnly(const vessa_sdk::NodeVector& moved) {
    std::vector<Instance*> selected = instancesBelow(moved);
    std::vector<math::Aabbf> before;
    if (worldFiled)
        for (const Instance* instance : selected) before.push_back(instance->bounds());
    if (!refreshTransforms(selected)) return false;
    // The engine core builds no render world after a move alone: what the last build filed from
    // these instances follows them here.
    std::vector<Instance*> placed = selected;
    if (worldFiled) refreshMovedRecords(selected, before, placed);
    spacePartition.noteMoves(placed);
    return true;
}

}  // namespace qm::vessa
