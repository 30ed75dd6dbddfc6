#include "sdk/mesh/mesh_weld.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <memory>

#include "corelib/vessa_vector.h"
#include "sdk/mesh/repeated_points.h"
#include "sdk/model/buffer_views.h"
#include "sdk/model/hierarchy_reads.h"
#include "sdk/values/value.h"

namespace qm::vessa_sdk::impl {

namespace {

// Coordinates past this magnitude are taken for garbage in the source data.
constexpr float kCoordinateLimit = 1e9f;

// The per-vertex buffers of a motion step; UVs and tangents hold one element per UV channel.
struct Channel {
    const char* name;
    DataType type;
    uint64 components;
    bool perUvChannel;
};
constexpr Channel kChannels[] = {
    {"points", DataType::Pos3f, 3, false},
    {"normals", DataType::Vec3f, 3, false},
    {"uvs", DataType::Vec2f, 2, true},
    {"tangents", DataType::Vec4f, 4, true},
};
constexpr size_t kChannelCount = std::size(kChannels);
constexpr size_t kPoints = 0;
constexpr size_t kUvs = 2;

// One buffer of the step: its input (null when absent or not a buffer) and its floats.
struct ChannelData {
    Input* input = nullptr;
    float* floats = nullptr;
    uint64 elements = 0;
};
using Channels = std::array<ChannelData, kChannelCount>;

Channels readChannels(Input* step) {
    Channels channels;
    for (size_t c = 0; c < kChannelCount; ++c) {
        Input* input = hierarchy::memberOf(step, kChannels[c].name, AttrType_Null);
        if (!input || !input->isBuffer(DataType::Null)) continue;
        const BufRef view = storedBufferAs(input, kChannels[c].type);
        channels[c] = {input, static_cast<float*>(view.element(0)), view.ptr ? view.count : 0};
    }
    return channels;
}

// Elements of channel c per vertex.
uint64 perVertex(size_t c, uint32 uvChannels) {
    return kChannels[c].perUvChannel ? uvChannels : 1;
}

// NaN becomes 0 and magnitudes past the limit are clamped, keeping their sign.
float cleaned(float value) {
    if (std::isnan(value)) return 0.0f;
    return std::fmax(-kCoordinateLimit, std::fmin(kCoordinateLimit, value));
}

struct FreeBlock {
    void operator()(float* block) const { std::free(block); }
};
using FloatBlock = std::unique_ptr<float[], FreeBlock>;

// A zeroed block for `count` floats that an input can take over: it comes from malloc, with
// the slack that stored buffers carry for vectorised readers.
FloatBlock zeroedFloats(uint64 count) {
    return FloatBlock(
        static_cast<float*>(std::calloc(1, count * sizeof(float) + Value::kBufferSlack)));
}

// The new contents of every present channel, `vertices` vertices long.
struct NewChannels {
    std::array<FloatBlock, kChannelCount> blocks;
    std::array<uint64, kChannelCount> elements{};

    bool allocate(const Channels& channels, uint64 vertices, uint32 uvChannels) {
        for (size_t c = 0; c < kChannelCount; ++c) {
            if (channels[c].elements == 0) continue;
            elements[c] = vertices * perVertex(c, uvChannels);
            blocks[c] = zeroedFloats(elements[c] * kChannels[c].components);
            if (!blocks[c]) return false;
        }
        return true;
    }
    // Element `from` of the old buffer of channel c as element `to`, where both exist.
    template <class Transform>
    void copy(const Channels& channels, size_t c, uint64 to, uint64 from, Transform transform) {
        if (from >= channels[c].elements || to >= elements[c]) return;
        const uint64 n = kChannels[c].components;
        for (uint64 k = 0; k < n; ++k)
            blocks[c][to * n + k] = transform(channels[c].floats[from * n + k]);
    }
    // Vertex `from` of the old buffers as vertex `to` of the new ones.
    template <class Transform>
    void copyVertex(const Channels& channels, uint32 uvChannels, uint64 to, uint64 from,
                    Transform transform) {
        for (size_t c = 0; c < kChannelCount; ++c) {
            const uint64 k = perVertex(c, uvChannels);
            for (uint64 l = 0; l < k; ++l) copy(channels, c, to * k + l, from * k + l, transform);
        }
    }
    // Hands each block to its input; false when an input refuses one.
    bool store(const Channels& channels) {
        bool stored = true;
        for (size_t c = 0; c < kChannelCount; ++c) {
            if (!channels[c].input || channels[c].elements == 0) continue;
            const BufRef buffer{blocks[c].release(), kChannels[c].type, elements[c], 0, 0, true};
            stored = channels[c].input->setBuffer(buffer) && stored;
        }
        return stored;
    }
};

// A pair of floats differs only when one is less or greater than the other (NaN matches).
bool sameFloats(const float* a, const float* b, uint64 count) {
    for (uint64 k = 0; k < count; ++k)
        if (a[k] < b[k] || a[k] > b[k]) return false;
    return true;
}

// Vertices a and b agree in every channel but their (equal) positions.
bool sameAttributes(const Channels& channels, uint32 uvChannels, uint64 a, uint64 b) {
    for (size_t c = kPoints + 1; c < kChannelCount; ++c) {
        if (channels[c].elements == 0) continue;
        const uint64 k = perVertex(c, uvChannels);
        if ((std::max(a, b) + 1) * k > channels[c].elements) return false;
        const uint64 n = k * kChannels[c].components;
        if (!sameFloats(channels[c].floats + a * n, channels[c].floats + b * n, n)) return false;
    }
    return true;
}

// Whether a channel holds more than its vertices need.
bool longerThanNeeded(const Channels& channels, uint32 vertices, uint32 uvChannels) {
    for (size_t c = 0; c < kChannelCount; ++c)
        if (channels[c].elements > uint64(vertices) * perVertex(c, uvChannels)) return true;
    return false;
}

// Every present channel holds exactly the elements of its vertices.
bool coversVertices(const Channels& channels, uint32 vertices, uint32 uvChannels) {
    for (size_t c = 0; c < kChannelCount; ++c)
        if (channels[c].elements != 0 &&
            channels[c].elements != uint64(vertices) * perVertex(c, uvChannels))
            return false;
    return true;
}

// New buffers of exactly `vertices` vertices holding the referenced vertices, cleaned.
bool trim(const Channels& channels, const uint32* indices, uint64 indexCount, uint32 vertices,
          uint32 uvChannels) {
    vessa::Vector<bool> referenced;
    if (!referenced.create(vertices)) return false;
    std::fill(referenced.begin(), referenced.end(), false);
    for (uint64 i = 0; i < indexCount; ++i) referenced[indices[i]] = true;
    NewChannels trimmed;
    if (!trimmed.allocate(channels, vertices, uvChannels)) return false;
    for (uint32 v = 0; v < vertices; ++v)
        if (referenced[v]) trimmed.copyVertex(channels, uvChannels, v, v, cleaned);
    return trimmed.store(channels);
}

// The vertices merged into: for each point the index of its vertex, and the source point of
// every vertex in emission order. False when an array cannot be had.
struct Welding {
    vessa::Vector<uint32> vertexOf;
    vessa::Vector<uint32> sources;
    uint64 vertexCount = 0;
};

// Groups the points by position, then merges each point into the first vertex of its group
// whose other attributes it matches. False when nothing needs to be done or memory is short.
bool mergeVertices(const Channels& channels, uint32 uvChannels, uint32 n, Welding& welding) {
    vessa::Vector<math::Vec3f> points;
    points.wrap(reinterpret_cast<math::Vec3f*>(channels[kPoints].floats), n);
    vessa::Vector<uint32> groupOf;
    vessa::Vector<math::Vec3f> positions;
    if (!vessa::Geometry::SearchRepeatedPoints(groupOf, positions, points)) return false;
    const uint32 groups = static_cast<uint32>(positions.size());
    if (uint64(groups) + n / 100 >= n) return false;

    // The points of each group in increasing index order (a counting sort).
    vessa::Vector<uint32> groupStart;
    vessa::Vector<uint32> members;
    if (!groupStart.create(uint64(groups) + 1) || !members.create(n) ||
        !welding.vertexOf.create(n) || !welding.sources.create(n))
        return false;
    std::fill(groupStart.begin(), groupStart.end(), 0u);
    for (uint32 p = 0; p < n; ++p) ++groupStart[groupOf[p] + 1];
    for (uint32 g = 0; g < groups; ++g) groupStart[g + 1] += groupStart[g];
    for (uint32 p = 0; p < n; ++p) members[groupStart[groupOf[p]]++] = p;
    for (uint32 g = groups; g > 0; --g) groupStart[g] = groupStart[g - 1];
    groupStart[0] = 0;

    uint64 emitted = 0;
    for (uint32 g = 0; g < groups; ++g) {
        const uint64 firstOfGroup = emitted;
        for (uint32 m = groupStart[g]; m < groupStart[g + 1]; ++m) {
            const uint32 p = members[m];
            uint64 v = firstOfGroup;
            while (v < emitted && !sameAttributes(channels, uvChannels, welding.sources[v], p)) ++v;
            if (v == emitted) welding.sources[emitted++] = p;
            welding.vertexOf[p] = static_cast<uint32>(v);
        }
    }
    welding.vertexCount = emitted;
    return emitted + n / 100 < n;
}

void weld(const Channels& channels, uint32* indices, uint64 indexCount, uint32 n,
          uint32 uvChannels) {
    Welding welding;
    if (!mergeVertices(channels, uvChannels, n, welding)) return;
    NewChannels welded;
    if (!welded.allocate(channels, welding.vertexCount, uvChannels)) return;
    for (uint64 v = 0; v < welding.vertexCount; ++v)
        welded.copyVertex(channels, uvChannels, v, welding.sources[v], [](float x) { return x; });
    if (!welded.store(channels)) return;
    // Every index is below n: the caller checked the points cover the polygons.
    for (uint64 i = 0; i < indexCount; ++i) indices[i] = welding.vertexOf[indices[i]];
}

}  // namespace

void weldMeshStep(Input* step, const BufRef& polygons, uint32 vertexCount) {
    Channels channels = readChannels(step);
    // Meshes not rendered from their buffers skip the mesh check: their indices are checked here.
    if (vertexCount == 0 || polygons.count == 0 || channels[kPoints].elements < vertexCount) return;
    const uint32 uvChannels = static_cast<uint32>(channels[kUvs].elements) / vertexCount;
    auto* indices = static_cast<uint32*>(polygons.element(0));
    const uint64 indexCount = polygons.count * 4;
    if (longerThanNeeded(channels, vertexCount, uvChannels)) {
        if (!trim(channels, indices, indexCount, vertexCount, uvChannels)) return;
        channels = readChannels(step);
    }
    if (!coversVertices(channels, vertexCount, uvChannels)) return;
    weld(channels, indices, indexCount, vertexCount, uvChannels);
}

}  // namespace qm::vessa_sdk::impl
