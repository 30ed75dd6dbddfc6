/*
 * Samples the points of a mesh, or of every visible mesh below a transform, into one cloud, which
 * the node caches. Node::pointCloud gathers each mesh's first-step points and world matrix, hashes
 * them into a key, and returns the cached cloud if key, density and limit all match. Otherwise it
 * samples the meshes in path order and stores the result. The returned buffer points into the
 * cache, so the next store invalidates it.
 */
#include "sdk/model/point_cloud.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "corelib/hash.h"
#include "corelib/log_progress.h"
#include "sdk/model/buffer_views.h"
#include "sdk/model/hierarchy_reads.h"
#include "sdk/model/node.h"
#include "sdk/model/path_iterator.h"
#include "sdk/values/value.h"

namespace qm::vessa_sdk::impl {

using namespace hierarchy;

namespace {

// At or below this density nothing is sampled.
constexpr double kLeastDensity = 1e-6;
// Slack after the points, so readers may load whole vector registers at the end.
constexpr uint64 kTailBytes = 32;

// One mesh to sample: its first step's points and its world matrix.
struct SampledMesh {
    BufRef points;  // Pos3f view
    math::Mat4 world = typedDefault<math::Mat4>();
};

SampledMesh sampledMesh(interfaces::INode* mesh, const Path* path) {
    SampledMesh sampled;
    // Taken at time 0 with an index past every instance list, so a mesh below an instancer is
    // placed once, not once per instance.
    if (path) sampled.world = path->transform(0.0, ~uint64(0));
    Input* points =
        memberOf(elementOf(inputOf(mesh, "steps", AttrType_Array), 0), "points", AttrType_Buffer);
    // The view is made only when there is data; otherwise the mesh keeps a null one.
    BufRef buffer;
    if (points && points->asBuffer(buffer, false, nullptr) && buffer.ptr)
        sampled.points = toPos3fView(buffer);
    return sampled;
}

// What the cloud is made of: the points of every mesh and where they are placed. The node hash
// would miss both, as it sees node values by name only.
uint64 keyOf(const ds::Vector<SampledMesh>& meshes) {
    // Matrices and points are hashed by their bytes, so a moved mesh or an edited point gives a
    // new key. This runs over every point even when the cached cloud is then returned.
    uint64 key = meshes.size();
    for (const SampledMesh& mesh : meshes) {
        key = hashCombine(key,
                          hash(reinterpret_cast<const char*>(mesh.world.m), sizeof mesh.world.m));
        if (mesh.points.ptr)
            key = hashCombine(key, hash(static_cast<const char*>(mesh.points.ptr),
                                        mesh.points.count * sizeof(math::Pos3f)));
    }
    return key;
}

// Row vector times matrix with the translation in elements 12 to 14. Scaled by 2 and moved by
// (100, 200, 300), the point (1, 2, -1) becomes (102, 204, 298).
math::Pos3f placed(const math::Pos3f& p, const float (&m)[16]) {
    return math::Pos3f(p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12],
                       p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13],
                       p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14]);
}

// Points 0, u, 2u ... (truncated) of each mesh in turn until `limit` points are made.
ds::Vector<math::Pos3f> sample(const ds::Vector<SampledMesh>& meshes, uint64 total, double density,
                               uint64 limit) {
    ds::Vector<math::Pos3f> points;
    // Rounds to the nearest count: 10 points at density 0.5 want floor(5.5) = 5, and at 0.01
    // floor(0.6) = 0.
    const double wanted = std::floor(static_cast<double>(total) * density + 0.5);
    // Never more than the total, so the stride is at least 1 and no point of a mesh is taken
    // twice.
    const double n =
        std::fmin(std::fmin(static_cast<double>(limit), static_cast<double>(total)), wanted);
    const double stride = static_cast<double>(total) / n;  // infinite for n = 0: first points
    LogProgress progress("Generate point cloud", meshes.size(), 0, true);
    for (const SampledMesh& mesh : meshes) {
        progress.step(-1);
        float m[16];
        for (int i = 0; i < 16; ++i) m[i] = static_cast<float>(mesh.world.m[i]);
        const auto* bytes = static_cast<const char*>(mesh.points.ptr);
        for (double k = 0.0; k < static_cast<double>(mesh.points.count); k += stride) {
            // Each mesh starts again at its point 0, so the sum can exceed n. Two meshes of 10
            // with stride 4 give 3 points each, and a limit of 5 drops the last.
            if (points.size() >= limit) return points;
            math::Pos3f p;
            // Copied bytewise, so the source need not be aligned for Pos3f; the cast truncates k
            // to a point index.
            std::memcpy(&p, bytes + sizeof(math::Pos3f) * static_cast<uint64>(k), sizeof p);
            points.push_back(placed(p, m));
        }
    }
    progress.end();
    return points;
}

}  // namespace

// ---- The cache ----

PointCloudCache::PointCloudCache(const PointCloudCache& other)
    : m_key(other.m_key),
      m_density(other.m_density),
      m_maxCount(other.m_maxCount),
      m_filled(other.m_filled) {
    assign(static_cast<const math::Pos3f*>(other.m_buffer.ptr), other.m_buffer.count);
}

PointCloudCache& PointCloudCache::operator=(const PointCloudCache& other) {
    // Needed because assign frees the old buffer before it copies, which would destroy the source
    // of a self-assignment.
    if (this == &other) return *this;
    assign(static_cast<const math::Pos3f*>(other.m_buffer.ptr), other.m_buffer.count);
    m_key = other.m_key;
    m_density = other.m_density;
    m_maxCount = other.m_maxCount;
    m_filled = other.m_filled;
    return *this;
}

PointCloudCache::~PointCloudCache() {
    std::free(m_buffer.ptr);
}

void PointCloudCache::store(const ds::Vector<math::Pos3f>& points, uint64 key, double density,
                            int64 maxCount) {
    assign(points.data(), points.size());
    m_key = key;
    m_density = density;
    m_maxCount = maxCount;
    m_filled = true;
}

// `points` must not lie in m_buffer, which is freed first. With no points, or when the allocation
// fails, the buffer stays null with count 0.
void PointCloudCache::assign(const math::Pos3f* points, uint64 count) {
    std::free(m_buffer.ptr);
    m_buffer.ptr = nullptr;
    m_buffer.count = 0;
    if (count == 0) return;
    m_buffer.ptr = std::malloc(count * sizeof(math::Pos3f) + kTailBytes);
    if (!m_buffer.ptr) return;
    std::memcpy(m_buffer.ptr, points, count * sizeof(math::Pos3f));
    m_buffer.count = count;
}

// ---- The node's cloud ----

uint64 Node::pointCloudCount() const {
    // Only looks the extras up, so asking for the count does not create them.
    const Extras* extra = findExtras();
    return extra && extra->pointCloud ? extra->pointCloud->count() : 0;
}

BufRef Node::pointCloud(double density, int64 maxCount) {
    // Written as a negation so that NaN is turned away too. An earlier cloud stays in the cache.
    if (!(density > kLeastDensity)) return BufRef();
    ds::Vector<SampledMesh> meshes;
    PathIterator* found = nullptr;
    if (isTypeOf("xform")) {
        // Visible paths only, and all of them: a mesh reached by two routes is sampled once for
        // each, with its own matrix.
        found = new PathIterator(this, StringVector{"mesh"}, true, false);
        for (const Path* path : found->paths())
            if (path->leaf()->isTypeOf("mesh")) meshes.push_back(sampledMesh(path->leaf(), path));
    } else if (isTypeOf("mesh")) {
        // Without a path the points stay in the mesh's own space.
        meshes.push_back(sampledMesh(this, nullptr));
    }
    // The samples keep no pointer to a path, so the iterator can go now.
    if (found) found->decRef();

    const uint64 key = keyOf(meshes);
    std::unique_ptr<PointCloudCache>& cache = extras().pointCloud;
    if (!cache) cache = std::make_unique<PointCloudCache>();
    if (cache->matches(key, density, maxCount)) return cache->buffer();
    uint64 total = 0;
    // Counted in points, as sampled: a buffer of loose floats holds a third as many.
    for (const SampledMesh& mesh : meshes) total += mesh.points.count;
    // A negative maximum means no limit.
    const int64 limit = maxCount < 0 ? static_cast<int64>(total) : maxCount;
    ds::Vector<math::Pos3f> points;
    if (total > 0 && limit > 0) points = sample(meshes, total, density, limit);
    // Stored even when empty, and with maxCount as asked for instead of the derived limit, so that
    // a repeat of the same call matches.
    cache->store(points, key, density, maxCount);
    return cache->buffer();
}

}  // namespace qm::vessa_sdk::impl
