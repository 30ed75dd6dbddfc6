// Scatter nodes: copies of a subtree placed over target meshes, their matrices written into the
// node's own instancer buffer before the visible paths are turned into instances.
#include "core/engine/scatter_nodes.h"

#include <strings.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <new>
#include <vector>

#include "core/camera/path_eval_ctx.h"
#include "core/engine/engine_scene.h"
#include "core/shapes/mesh.h"
#include "corelib/log.h"
#include "corelib/log_progress.h"
#include "corelib/thread_region_pool.h"
#include "sdk/api/input_handle.h"
#include "sdk/api/node_handle.h"
#include "sdk/api/path_handle.h"
#include "sdk/api/scene_handle.h"

namespace qm::vessa {

namespace {

using math::Mat3f;
using math::Mat4f;
using math::Vec3f;

constexpr float kPi = 3.1415927f;

// Values too small to divide by or to scale with count as 1e-4.
float floored(float value) {
    return std::fabs(value) < 1e-5f ? 1e-4f : value;
}
Vec3f floored(const Vec3f& v) {
    return Vec3f(floored(v.x), floored(v.y), floored(v.z));
}
using vessa::narrow;
Mat4f narrow(const math::Mat4d& matrix) {
    Mat4f result;
    for (int i = 0; i < 16; ++i) result.m[i] = float(matrix.m[i]);
    return result;
}

// The adjugate over the determinant, a determinant of magnitude below 1e-5 taken as 1e-5.
Mat3f inverseOf(const Mat3f& r) {
    const float* a = r.m;
    const float c0 = a[4] * a[8] - a[5] * a[7];
    const float c1 = a[5] * a[6] - a[3] * a[8];
    const float c2 = a[3] * a[7] - a[4] * a[6];
    float det = a[0] * c0 + a[1] * c1 + a[2] * c2;
    if (!(std::fabs(det) >= 1e-5f)) det = 1e-5f;
    const float f = 1 / det;
    return Mat3f(c0 * f, (a[2] * a[7] - a[1] * a[8]) * f, (a[1] * a[5] - a[2] * a[4]) * f, c1 * f,
                 (a[0] * a[8] - a[2] * a[6]) * f, (a[2] * a[3] - a[0] * a[5]) * f, c2 * f,
                 (a[1] * a[6] - a[0] * a[7]) * f, (a[0] * a[4] - a[1] * a[3]) * f);
}

bool differsFromIdentity(const Mat4f& matrix) {
    for (int i = 0; i < 16; ++i)
        if (std::fabs(matrix.m[i] - (i % 5 == 0 ? 1.f : 0.f)) >= 1e-5f) return true;
    return false;
}

// The inputs of a scatter node that shape each copy, in the order of `kShaping`.
enum Shaping {
    kDensity,
    kAngle,
    kAngleMultiplier,
    kAngleVariation,
    kScale,
    kScaleMultiplier,
    kScaleVariation,
    kShapingCount
};
constexpr const char* kShaping[kShapingCount] = {"densityMultiplier", "angle", "angleMultiplier",
                                                 "angleVariation",    "scale", "scaleMultiplier",
                                                 "scaleVariation"};

// One mesh a scatter node places copies on: every path that reaches it, with its transform read
// on the calling thread (the node model fills its transform caches on first use), and its mesh.
struct ScatterTarget {
    std::vector<vessa_sdk::Path> paths;
    std::vector<Mat4f> transforms;
    const Mesh* mesh = nullptr;
};

// The work of one scatter node. `targets` is empty for a node whose "surfaces" name no mesh.
struct ScatterJob {
    vessa_sdk::Node node;
    std::vector<ScatterTarget> targets;
    std::vector<Mat4f> matrices;
    uint32 processed = 0;
    bool capped = false;
};

// What a scatter node's constants give every point of one target.
struct ShapingConstants {
    vessa_sdk::Input inputs[kShapingCount];
    float density = 0;
    Vec3f vectors[kShapingCount];
    ScatterOrientation orientation = ScatterOrientation::Normal;

    explicit ShapingConstants(const vessa_sdk::Node& node) {
        for (int k = 0; k < kShapingCount; ++k) inputs[k] = node.input(kShaping[k]);
        const float d = float(inputs[kDensity].asReal(false));
        density = d > 0 ? std::min(d, 1.f) : 0.f;
        for (int k = kAngle; k < kShapingCount; ++k) vectors[k] = narrow(inputs[k].asVec3(false));
        orientation = scatterOrientation(node.input("orientation").asString(false));
    }
};

// The shaping values at one point: the constants, or the connected inputs evaluated there.
struct PointShaping {
    float density;
    Vec3f vectors[kShapingCount];
};

// The matrix of one point (rows: the scaled, turned and oriented axes, then the position); the
// identity when the density test or a zero scale drops it.
Mat4f scatterPoint(const PointShaping& at, const Vec3f& position, const Frame& frame,
                   const Vec3f& r, ScatterOrientation orientation, const Mat3f& unturn) {
    const float d = floored(at.density);
    const Vec3f s = floored(at.vectors[kScale]), m = floored(at.vectors[kScaleMultiplier]),
                v = floored(at.vectors[kScaleVariation]);
    const Vec3f factors((s.x - v.x / 2 + r.x * v.x) * m.x, (s.y - v.y / 2 + r.x * v.y) * m.y,
                        (s.z - v.z / 2 + r.x * v.z) * m.z);
    if (!(r.y < d) || (factors.x == 0 && factors.y == 0 && factors.z == 0))
        return Mat4f::scale(1, 1, 1);

    const Vec3f a = floored(at.vectors[kAngle]), am = floored(at.vectors[kAngleMultiplier]),
                av = floored(at.vectors[kAngleVariation]);
    const auto angle = [&](float base, float variation, float multiplier) {
        return (base - variation / 2 + r.z * variation - 0.5f) * multiplier * kPi;
    };
    const Mat3f turn = eulerRotation(angle(a.x, av.x, am.x), angle(a.y, av.y, am.y),
                                     angle(a.z, av.z, am.z), "xyz");
    Mat3f base = Mat3f(1, 0, 0, 0, 1, 0, 0, 0, 1);
    if (orientation == ScatterOrientation::Normal)
        base = Mat3f(frame.tangent.x, frame.tangent.y, frame.tangent.z, frame.bitangent.x,
                     frame.bitangent.y, frame.bitangent.z, frame.normal.x, frame.normal.y,
                     frame.normal.z);
    else if (orientation == ScatterOrientation::VerticalWorld)
        base = unturn;
    using math::operator*;
    const Mat3f axes = turn * base;
    const float scale[3] = {factors.x, factors.y, factors.z};
    Mat4f result;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            result.m[4 * row + column] = scale[row] * axes.m[3 * row + column];
    result.m[12] = position.x;
    result.m[13] = position.y;
    result.m[14] = position.z;
    result.m[15] = 1;
    return result;
}

// The kept matrices of one path of a target, in point order, placed by the path's transform.
std::vector<Mat4f> scatterPath(const ShapingConstants& constants, const vessa_sdk::Node& node,
                               const vessa_sdk::Path& path, const Mat4f& transform,
                               const Mesh& mesh) {
    Vector<float3> positions;
    Vector<Frame> frames;
    Vector<float2> uvs;
    mesh.scatterInstances(positions, frames, uvs, node.input("density"),
                          node.input("maxInstances"));
    const uint64 n = positions.size();
    std::vector<Mat4f> kept;
    if (n == 0 || n > kMaxScatterMatrices || frames.size() != n || uvs.size() != 16 * n)
        return kept;

    PathEvalCtx prepared[kShapingCount];
    bool connected[kShapingCount];
    for (int k = 0; k < kShapingCount; ++k) {
        connected[k] = constants.inputs[k].connected();
        if (connected[k]) prepared[k] = PathEvalCtx(path, constants.inputs[k], nullptr, true);
    }
    PcgRng scaleDraws = kScatterScaleStream.start();
    PcgRng densityDraws = kScatterDensityStream.start();
    PcgRng angleDraws = kScatterAngleStream.start();
    const Mat3f unturn = inverseOf(rotationOf(transform));

    PathEvalCtx ctx;
    for (uint64 i = 0; i < n; ++i) {
        // Every stream moves once per point, kept or not, so a point's draws never depend on
        // what became of the points before it.
        Vec3f r;
        r.x = scaleDraws.uniformFloat();
        r.y = densityDraws.uniformFloat();
        r.z = angleDraws.uniformFloat();
        PointShaping at{constants.density, {}};
        std::copy(std::begin(constants.vectors), std::end(constants.vectors), at.vectors);
        const float3& p = positions[i];
        for (int k = 0; k < kShapingCount; ++k) {
            if (!connected[k]) continue;
            PathEvalCtx::setSurfacePosition(prepared[k], ctx, &uvs[16 * i],
                                            math::Pos3f(p.x, p.y, p.z));
            if (k == kDensity)
                at.density = ctx.evalReal01();
            else
                at.vectors[k] = ctx.evalVec3();
        }
        const Mat4f matrix = scatterPoint(at, p, frames[i], r, constants.orientation, unturn);
        using math::operator*;
        if (differsFromIdentity(matrix)) kept.push_back(matrix * transform);
    }
    return kept;
}

// Appends one path's batch to the node's list, within the cap; false when the list cannot grow.
bool appendBatch(ScatterJob& job, const std::vector<Mat4f>& batch) {
    const uint64 room =
        kMaxScatterMatrices - std::min<uint64>(job.matrices.size(), kMaxScatterMatrices);
    const uint64 taken = std::min<uint64>(room, batch.size());
    if (taken < batch.size() && !job.capped) {
        job.capped = true;
        logWarning("Scatter %s: restricting to %llu instances.", job.node.name().buf(),
                   (unsigned long long)kMaxScatterMatrices);
    }
    try {
        job.matrices.insert(job.matrices.end(), batch.begin(), batch.begin() + int64(taken));
    } catch (const std::bad_alloc&) {
        logError("Scatter %s: no memory for %llu instances.", job.node.name().buf(),
                 (unsigned long long)(job.matrices.size() + taken));
        return false;
    }
    return true;
}

// The matrices of one scatter node over all its targets.
void scatterNodeJob(ScatterJob& job) {
    for (const ScatterTarget& target : job.targets) {
        if (target.paths.empty() || !target.mesh) continue;
        const ShapingConstants constants(job.node);
        for (uint64 i = 0; i < target.paths.size(); ++i)
            if (!appendBatch(job, scatterPath(constants, job.node, target.paths[i],
                                              target.transforms[i], *target.mesh)))
                return;
        ++job.processed;
    }
}

// Hands the node its matrices, or an empty Null buffer when no target was processed.
void writeInstances(ScatterJob& job) {
    vessa_sdk::Input steps = job.node.input("steps");
    vessa_sdk::Input step = steps.inputCount() ? steps[uint64(0)] : steps.appendElement();
    vessa_sdk::Input instances = step.hasInput("instances")
                                     ? step["instances"]
                                     : step.createInput("instances", vessa_sdk::AttrType_Buffer);
    BufRef buffer;
    if (job.processed != 0) {
        buffer.type = DataType::Mat4f;
        buffer.count = job.matrices.size();
        buffer.stride = sizeof(Mat4f);
        buffer.ptr = job.matrices.empty() ? nullptr : job.matrices.data();
    }
    if (!instances.setBuffer(buffer))
        logError("Scatter %s: its instances cannot be stored.", job.node.name().buf());
}

}  // namespace

Mat3f eulerRotation(float x, float y, float z, const char* order) {
    return Mat3f::fromEuler(x, y, z, order);
}

Mat3f rotationOf(const Mat4f& matrix) {
    const Vec3f scale = Mat4f::scale(matrix);
    const float factors[3] = {scale.x, scale.y, scale.z};
    if (std::any_of(std::begin(factors), std::end(factors),
                    [](float f) { return !(std::fabs(f) >= 1e-5f); }))
        return Mat3f(1, 0, 0, 0, 1, 0, 0, 0, 1);
    Mat3f result;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            result.m[3 * row + column] = matrix.m[4 * row + column] / factors[row];
    return result;
}

ScatterOrientation scatterOrientation(const String& text) {
    const char* word = text.buf() ? text.buf() : "";
    if (strcasecmp(word, "verticalWorld") == 0) return ScatterOrientation::VerticalWorld;
    if (strcasecmp(word, "verticalLocal") == 0) return ScatterOrientation::VerticalLocal;
    return ScatterOrientation::Normal;
}

bool Scene::updateSdkScatterNodes(const vessa_sdk::PathVector& visiblePaths, UnseenKeys&,
                                  vessa_sdk::NodeVector& updatedMeshes,
                                  vessa_sdk::NodeVector& invalidMeshes, bool& success) {
    std::vector<ScatterJob> jobs;
    for (const vessa_sdk::Path& path : visiblePaths)
        for (const vessa_sdk::Node& node : path.nodes())
            if (node.isTypeOf("scatter") &&
                std::none_of(jobs.begin(), jobs.end(),
                             [&](const ScatterJob& job) { return job.node == node; }))
                jobs.push_back(ScatterJob{node, {}, {}, 0, false});

    // Only a node with "surfaces" elements is rewritten; its mesh targets are distinct.
    std::vector<std::vector<vessa_sdk::Node>> targetNodes(jobs.size());
    std::vector<bool> listed(jobs.size(), false);
    bool anyMesh = false;
    for (uint64 k = 0; k < jobs.size(); ++k) {
        const vessa_sdk::Node& node = jobs[k].node;
        if (!node.hasInput("surfaces")) continue;
        for (const vessa_sdk::Input& element : node["surfaces"].inputs()) {
            listed[k] = true;
            const vessa_sdk::Node target = element.asNode(false);
            if (!target || !target.isTypeOf("mesh")) continue;
            std::vector<vessa_sdk::Node>& targets = targetNodes[k];
            if (std::find(targets.begin(), targets.end(), target) == targets.end())
                targets.push_back(target);
            anyMesh = true;
        }
    }
    if (!anyMesh) return true;

    // Surfaces are made here, on this thread, before any worker runs.
    for (uint64 k = 0; k < jobs.size(); ++k) {
        for (const vessa_sdk::Node& mesh : targetNodes[k]) {
            ScatterTarget target;
            for (const vessa_sdk::Path& path : sdkScene.pathsTo(mesh, false)) {
                if (!path.leaf().isTypeOf("mesh")) continue;
                if (!surfaceMap.find(mesh)) {
                    if (!surfaceFor(mesh, updatedMeshes, success)) continue;
                    Material* material = nullptr;
                    // The roles of the two lists are the path update's, so the later update of
                    // a path to this mesh neither repeats nor skips the mesh's update.
                    if (!updateSurface(path, invalidMeshes, updatedMeshes, material, success))
                        continue;
                }
                const auto* entry = surfaceMap.find(mesh);
                if (!entry || !entry->value) continue;
                target.mesh = dynamic_cast<const Mesh*>(entry->value);
                target.paths.push_back(path);
                target.transforms.push_back(narrow(path.transform(0.0, ~uint64(0))));
            }
            jobs[k].targets.push_back(std::move(target));
        }
    }

    ThreadRegionPoolT<> pool;
    pool.start(scatterWorkerCount(jobs.size()));
    LogProgress progress("Update scatter nodes", jobs.size(), 10, true);
    std::atomic<uint64> next{0};
    pool.runAll([&](PoolWorker&) {
        for (uint64 k = next.fetch_add(1); k < jobs.size(); k = next.fetch_add(1)) {
            progress.step(int64(k));
            if (listed[k]) scatterNodeJob(jobs[k]);
        }
    });
    progress.end();
    // Node writes notify the SDK scene, which is not safe from several threads at once.
    for (uint64 k = 0; k < jobs.size(); ++k)
        if (listed[k]) writeInstances(jobs[k]);
    return true;
}

}  // namespace qm::vessa
