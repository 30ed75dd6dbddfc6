/*
 * Prepares meshes for rendering in nested stages: a list is spread over pool workers, each mesh is
 * optimized and then walked step by step, and the UV channels of a step are generated in parallel.
 * Tangents are written straight into the buffer stored on the step, so that buffer is put in place
 * before generation begins. Failures are logged where they occur and travel up as false, which
 * ends the mesh and keeps workers from starting further ones.
 */
#include "sdk/prepare/mesh_preprocess.h"

#include <tbb/blocked_range.h>
#include <tbb/enumerable_thread_specific.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <vector>

#include "corelib/log.h"
#include "corelib/log_progress.h"
#include "corelib/thread_region_pool.h"
#include "sdk/mesh/mesh_optimizer.h"
#include "sdk/model/buffer_views.h"
#include "sdk/model/hierarchy_reads.h"
#include "sdk/model/mesh_check.h"
#include "sdk/prepare/mesh_tangents.h"
#include "sdk/values/value.h"

namespace qm::vessa_sdk {

using namespace impl::hierarchy;

namespace {

// Matches the %llu of the log formats, since uint64 need not be the same type as unsigned long
// long on every platform.
unsigned long long wide(uint64 value) {
    return static_cast<unsigned long long>(value);
}

BufRef stepBuffer(impl::Input* step, const char* name, DataType type) {
    return storedBufferAs(memberOf(step, name, AttrType_Null), type);
}

// An empty buffer gives null, so element 0 is never requested from it.
template <class T>
const T* packed(const BufRef& buffer) {
    return buffer.count ? static_cast<const T*>(buffer.element(0)) : nullptr;
}

// Replaces the step's tangents with `count` elements of (1, 0, 0, 1), a frame for points no
// polygon reaches; null, logged, when the step cannot hold them.
math::Vec4f* replaceTangents(const char* mesh, impl::Input* step, uint64 s, uint64 count) {
    interfaces::IInput* input = step->createInput("tangents", AttrType_Buffer);
    if (!input) {
        logError("Mesh '%s': step %llu cannot hold a tangent buffer.", mesh, wide(s));
        return nullptr;
    }
    // Null is the result here even though the empty buffer was stored, so a caller asking for 0
    // tangents cannot read null as failure.
    if (count == 0) {
        input->setBuffer(BufRef{nullptr, DataType::Vec4f, 0, sizeof(math::Vec4f), 0, false});
        return nullptr;
    }
    // The allocation is longer than the elements by kBufferSlack bytes, while the count handed to
    // the input covers the elements alone.
    auto* block = static_cast<math::Vec4f*>(
        std::malloc(count * sizeof(math::Vec4f) + impl::Value::kBufferSlack));
    if (!block) {
        logError("Mesh '%s': no memory for %llu tangents on step %llu.", mesh, wide(count),
                 wide(s));
        return nullptr;
    }
    std::fill(block, block + count, math::Vec4f(1, 0, 0, 1));
    if (!input->setBuffer(BufRef{block, DataType::Vec4f, count, sizeof(math::Vec4f), 0, true})) {
        logError("Mesh '%s': step %llu refused its tangent buffer.", mesh, wide(s));
        return nullptr;
    }
    // Written in place, through a view of the buffer the input now holds.
    BufRef stored = asVec4fBuffer(Input(input), false);
    // A view whose length differs from the request is refused, because the generator will write
    // `count` elements through this pointer.
    return stored.count == count ? static_cast<math::Vec4f*>(stored.element(0)) : nullptr;
}

// Generates every channel's tangents; channels the generator fails get the fallback.
void fillChannels(const char* mesh, MeshTangentJob job) {
    // Bytes rather than vector<bool>, whose packed bits would make workers writing neighbouring
    // channels race on the same memory.
    std::vector<uint8> succeeded(job.channels, 0);
    // Channels that share a thread share its working memory.
    tbb::enumerable_thread_specific<TangentSpaceScratch> scratches;
    tbb::parallel_for(tbb::blocked_range<uint64>(0, job.channels, 1),
                      [&](const tbb::blocked_range<uint64>& range) {
                          for (uint64 c = range.begin(); c != range.end(); ++c) {
                              // Each task sets the channel on its own copy; the shared job must
                              // stay unchanged while the loop runs.
                              MeshTangentJob channel = job;
                              channel.channel = c;
                              succeeded[c] = generateMeshTangents(channel, scratches.local());
                              if (!succeeded[c])
                                  logWarning("MikkTSpace failed for UV channel %llu on mesh '%s'.",
                                             wide(c), mesh);
                          }
                      });
    // Runs after the parallel loop has finished, so the flags are complete and `job` can be reused
    // for one channel after another.
    for (uint64 c = 0; c < job.channels; ++c) {
        if (succeeded[c]) continue;
        job.channel = c;
        fallbackMeshTangents(job);
    }
}

// One motion step; false, logged, when its buffers cannot carry tangents.
bool preprocessStep(const char* mesh, impl::Input* step, uint64 s, const BufRef& polygons,
                    uint32 vertices, bool force) {
    const BufRef points = stepBuffer(step, "points", DataType::Pos3f);
    const BufRef normals = stepBuffer(step, "normals", DataType::Vec3f);
    const BufRef uvs = stepBuffer(step, "uvs", DataType::Vec2f);
    const BufRef tangents = stepBuffer(step, "tangents", DataType::Vec4f);
    // Channels count per point, as the mesh surface reads UVs and tangents.
    uint64 channels = vertices && points.count ? uvs.count / points.count : 0;
    // With 4 points, 8 UVs make 2 channels, while 7 UVs leave a remainder of 3 and the step is
    // treated as having none.
    if (channels && uvs.count % points.count != 0) {
        logWarning(
            "Mesh '%s': step %llu has %llu UVs for %llu points, no whole number of UV "
            "channels; it gets no tangents.",
            mesh, wide(s), wide(uvs.count), wide(points.count));
        channels = 0;
    }
    // Stored tangents are replaced by an empty buffer, so none remain from a time when the step
    // had UVs. This counts as success.
    if (channels == 0) {
        replaceTangents(mesh, step, s, 0);
        return true;
    }
    // Polygons index points and normals, so shorter buffers would be read past their end. Having
    // no normals at all is allowed. UVs need no test of their own, as they number channels times
    // points by now.
    if (points.count < vertices || (normals.count && normals.count < vertices)) {
        logError("Mesh '%s': step %llu has fewer points or normals than its polygons use.", mesh,
                 wide(s));
        return false;
    }
    const uint64 count = channels * points.count;
    // Only the number is compared: 2 channels over 4 points need 8 tangents, and 8 stored ones
    // stay whatever their values, unless `force` is set.
    if (tangents.count == count && !force) return true;
    math::Vec4f* written = replaceTangents(mesh, step, s, count);
    if (!written) return false;
    // Missing normals are passed as a null pointer with count 0. The closing 0 is a starting
    // channel that fillChannels replaces for each one.
    fillChannels(
        mesh,
        MeshTangentJob{packed<math::Vec4u>(polygons), polygons.count, packed<math::Vec3f>(points),
                       points.count, normals.count ? packed<math::Vec3f>(normals) : nullptr,
                       normals.count, packed<math::Vec2f>(uvs), written, channels, 0});
    return true;
}

}  // namespace

BufRef asVec4fBuffer(Input input, bool evaluate, EvalCtx* ctx) {
    return viewAs(input.asBuffer(evaluate, ctx), DataType::Vec4f);
}

bool preprocessMesh(Node node, bool force) {
    impl::Node* mesh = implOf(const_cast<interfaces::INode*>(node.impl()));
    if (!mesh || !mesh->isTypeOf("mesh")) {
        logError("Node '%s': cannot preprocess %s as mesh.", node.name().buf(), node.type().buf());
        return false;
    }
    // The optimizer runs before any buffer is fetched, so the views taken below show the mesh as
    // it leaves it.
    if (!impl::optimizeMeshes(NodeVector{node})) {
        logError("%s", node.checkMesh().buf());
        return false;
    }
    // Keeps the string alive, since `name` points into it for all the log messages below.
    const String meshName = mesh->name();
    const char* name = meshName.buf();
    const BufRef polygons = asVec4uBuffer(inputOf(mesh, "polygons", AttrType_Null));
    // No polygons: no vertices, and so no channels.
    const uint32 vertices = polygons.count ? impl::polygonVertexCount(node) : 0;
    // A mesh without steps succeeds with nothing to do. When a step fails, the steps before it
    // keep the tangents they have already received.
    impl::Input* steps = inputOf(mesh, "steps", AttrType_Array);
    for (uint64 s = 0; steps && s < steps->inputCount(); ++s) {
        impl::Input* step = elementOf(steps, s);
        if (!step || !step->isObject()) continue;
        if (!preprocessStep(name, step, s, polygons, vertices, force)) return false;
    }
    return true;
}

bool preprocessMeshes(NodeVector nodes, const vessa::UpdateFlags&) {
    // A node listed twice would be edited by two workers at once: each is handled once.
    std::vector<Node> meshes;
    for (const Node& node : nodes)
        if (node.isTypeOf("mesh") && std::find(meshes.begin(), meshes.end(), node) == meshes.end())
            meshes.push_back(node);
    // A list without meshes is a success, and no pool is started for it.
    if (meshes.empty()) return true;
    vessa::ThreadRegionPoolT<> pool;
    // One mesh needs one worker; 0 leaves the number to the pool, which then starts one per
    // available processor.
    pool.start(meshes.size() == 1 ? 1 : 0);
    std::atomic<uint64> next{0};
    std::atomic<bool> allSucceeded{true};
    LogProgress progress("Preprocess meshes", meshes.size(), 0, false);
    pool.runAll([&](vessa::PoolWorker&) {
        while (allSucceeded.load()) {
            // The atomic increment gives each index to one worker. With 3 meshes and 2 workers the
            // indices 0, 1 and 2 are worked on, and a worker that draws 3 or more leaves.
            const uint64 i = next.fetch_add(1);
            if (i >= meshes.size()) return;
            progress.step(int64(i));
            // The flag is looked at before an index is drawn, so workers already busy finish their
            // current mesh after another has failed.
            if (!preprocessMesh(meshes[i], false)) allSucceeded.exchange(false);
        }
    });
    progress.end();
    return allSucceeded.load();
}

}  // namespace qm::vessa_sdk
