#include "sdk/prepare/tangent_space.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace qm::vessa_sdk {

namespace {

using math::Vec3f;

constexpr double kMinUvArea = 1e-20;
constexpr uint32 kNone = ~uint32(0);

// What makes two corners one: the frame is shared by corners that agree on all of it, bit for
// bit. Plain floats, so that a large array of keys is not cleared before it is read into.
struct CornerKey {
    float position[3];
    float normal[3];
    float uv[2];
};
static_assert(sizeof(CornerKey) == 32);

uint64 hashKey(const CornerKey& key) {
    uint64 words[4];
    std::memcpy(words, &key, sizeof words);
    uint64 h = 0;
    for (const uint64 word : words) h = (std::rotl(h, 23) ^ word) * 0x9E3779B97F4A7C15ull;
    return h ^ (h >> 29);
}

// Grows `buffer` to at least `count` elements, never shrinking it: a buffer kept across calls
// is paged in once, and the elements each call reads are written by it first.
template <class T>
T* atLeast(std::vector<T>& buffer, uint64 count) {
    if (buffer.size() < count) buffer.resize(count);
    return buffer.data();
}

}  // namespace

struct TangentSpaceScratch::Buffers {
    std::vector<uint8> countOf;
    std::vector<uint32> slotOf;
    std::vector<CornerKey> keys;
    std::vector<uint32> slotOfVertex;
    std::vector<uint64> hashOf;
    std::vector<uint64> table;
    std::vector<uint32> groupOf;
    std::vector<TangentSums> sums;
    std::vector<math::Vec4f> frames;
};

TangentSpaceScratch::TangentSpaceScratch() : buffers_(std::make_unique<Buffers>()) {}
TangentSpaceScratch::~TangentSpaceScratch() = default;

namespace {

// The corners of every face, four entries per face, and the slots they read: a slot holds one
// key, shared by the corners of one vertex when the mesh names its vertices, else one per corner.
struct Corners {
    uint64 faces = 0;
    uint8* countOf = nullptr;  // per face: 3, 4, or 0 for a face left out
    uint32* slotOf = nullptr;  // corner c of face f at 4f + c; later its group
    CornerKey* keys = nullptr;
    uint32 slots = 0;
};

void readKey(const TangentSpaceContext& context, uint64 face, uint32 corner, CornerKey& key) {
    const TangentSpaceInterface& mesh = *context.interface;
    mesh.position(&context, key.position, face, corner);
    mesh.normal(&context, key.normal, face, corner);
    mesh.texCoord(&context, key.uv, face, corner);
}

// False for a mesh whose corners cannot be numbered in 32 bits.
bool readCorners(const TangentSpaceContext& context, TangentSpaceScratch::Buffers& scratch,
                 Corners& corners) {
    const TangentSpaceInterface& mesh = *context.interface;
    const uint64 faces = mesh.faceCount(&context);
    if (faces >= kNone / 4) return false;
    corners.faces = faces;
    corners.countOf = atLeast(scratch.countOf, faces);
    corners.slotOf = atLeast(scratch.slotOf, 4 * faces);
    // First pass: the corner counts and, where the mesh names them, the corners' vertices.
    const bool named = mesh.vertexIndex != nullptr;
    uint64 total = 0;
    uint64 vertices = 0;
    for (uint64 f = 0; f < faces; ++f) {
        const uint32 n = mesh.verticesOfFace(&context, f);
        const uint8 count = n == 3 || n == 4 ? uint8(n) : 0;
        corners.countOf[f] = count;
        total += count;
        for (uint32 c = 0; named && c < count; ++c) {
            const uint32 vertex = mesh.vertexIndex(&context, f, c);
            corners.slotOf[4 * f + c] = vertex;
            vertices = std::max<uint64>(vertices, uint64(vertex) + 1);
        }
    }
    // Vertex indices far beyond the corner count are no help: each corner reads its own slot.
    const bool byVertex = named && vertices <= 4 * total + 16;
    corners.keys = atLeast(scratch.keys, byVertex ? std::min(vertices, total) : total);
    uint32* slotOfVertex = atLeast(scratch.slotOfVertex, byVertex ? vertices : 0);
    std::fill_n(slotOfVertex, byVertex ? vertices : 0, kNone);
    uint32 slots = 0;
    for (uint64 f = 0; f < faces; ++f)
        for (uint32 c = 0; c < corners.countOf[f]; ++c) {
            uint32& slot = corners.slotOf[4 * f + c];
            uint32* known = byVertex ? &slotOfVertex[slot] : nullptr;
            if (known && *known != kNone) {
                slot = *known;
                continue;
            }
            if (known) *known = slots;
            slot = slots;
            readKey(context, f, c, corners.keys[slots++]);
        }
    corners.slots = slots;
    return true;
}

// Gives slots with equal keys one group, numbered in order of first appearance, and the corners
// their group instead of their slot; the group's key then sits at its number. The group count.
// Open addressing: an entry holds a group and the high half of its key's hash, so that a probe
// reads a key only when that half matches; entries are fetched ahead of their probe.
uint32 groupSlots(TangentSpaceScratch::Buffers& scratch, Corners& corners) {
    constexpr uint64 kEmpty = ~uint64(0);
    constexpr uint32 kAhead = 16;
    const uint32 slots = corners.slots;
    CornerKey* keys = corners.keys;
    uint64* hashOf = atLeast(scratch.hashOf, slots);
    for (uint32 s = 0; s < slots; ++s) hashOf[s] = hashKey(keys[s]);
    const uint64 capacity = std::bit_ceil(std::max<uint64>(16, 2 * uint64(slots)));
    const uint64 mask = capacity - 1;
    uint64* table = atLeast(scratch.table, capacity);
    std::fill_n(table, capacity, kEmpty);
    uint32* groupOf = atLeast(scratch.groupOf, slots);
    uint32 groups = 0;
    for (uint32 s = 0; s < slots; ++s) {
        if (s + kAhead < slots) __builtin_prefetch(&table[hashOf[s + kAhead] & mask]);
        const uint64 tag = hashOf[s] & ~uint64(kNone);
        for (uint64 at = hashOf[s] & mask;; at = (at + 1) & mask) {
            const uint64 entry = table[at];
            if (entry == kEmpty) {
                table[at] = tag | groups;
                groupOf[s] = groups;
                // Groups are numbered in slot order, so a group's key moves down or stays, and
                // the keys of later slots are still in place when they are read.
                keys[groups++] = keys[s];
                break;
            }
            const uint32 group = uint32(entry);
            if ((entry & ~uint64(kNone)) == tag &&
                std::memcmp(&keys[group], &keys[s], sizeof(CornerKey)) == 0) {
                groupOf[s] = group;
                break;
            }
        }
    }
    for (uint64 f = 0; f < corners.faces; ++f)
        for (uint32 c = 0; c < corners.countOf[f]; ++c)
            corners.slotOf[4 * f + c] = groupOf[corners.slotOf[4 * f + c]];
    return groups;
}

// The per-triangle method; inlined into the generator's loop.
inline bool accumulateTriangle(const TangentCorner& c0, const TangentCorner& c1,
                               const TangentCorner& c2, TangentSums& s0, TangentSums& s1,
                               TangentSums& s2) {
    const Vec3f e1 = c1.position - c0.position;
    const Vec3f e2 = c2.position - c0.position;
    const float du1 = c1.uv.x - c0.uv.x;
    const float dv1 = c1.uv.y - c0.uv.y;
    const float du2 = c2.uv.x - c0.uv.x;
    const float dv2 = c2.uv.y - c0.uv.y;
    // The area in double: the two products may nearly cancel.
    const double det = double(du1) * dv2 - double(du2) * dv1;
    if (!(0.5 * std::fabs(det) >= kMinUvArea)) return false;
    const float inverse = float(1.0 / det);
    const Vec3f tangent = (e1 * dv2 - e2 * dv1) * inverse;
    const Vec3f bitangent = (e2 * du1 - e1 * du2) * inverse;
    s0.tangent = s0.tangent + tangent;
    s1.tangent = s1.tangent + tangent;
    s2.tangent = s2.tangent + tangent;
    s0.bitangent = s0.bitangent + bitangent;
    s1.bitangent = s1.bitangent + bitangent;
    s2.bitangent = s2.bitangent + bitangent;
    return true;
}

TangentCorner cornerOf(const CornerKey& key) {
    return TangentCorner{Vec3f(key.position[0], key.position[1], key.position[2]),
                         math::Vec2f(key.uv[0], key.uv[1])};
}

}  // namespace

bool addTriangleTangents(const TangentCorner& c0, const TangentCorner& c1, const TangentCorner& c2,
                         TangentSums& s0, TangentSums& s1, TangentSums& s2) {
    return accumulateTriangle(c0, c1, c2, s0, s1, s2);
}

math::Vec4f finishTangent(const Vec3f& normal, const TangentSums& sums) {
    Vec3f n = normal;
    Vec3f t = sums.tangent;
    const float normalLength = Vec3f::length(n);
    if (normalLength > 0 && std::isfinite(normalLength)) {
        n = n * (1.0f / normalLength);
        t = t - n * Vec3f::dot(n, t);
    }
    const float length = Vec3f::length(t);
    if (!(length > 1e-12f) || !std::isfinite(length)) return math::Vec4f(1, 0, 0, 1);
    t = t * (1.0f / length);
    const float sign = Vec3f::dot(Vec3f::cross(n, t), sums.bitangent) < 0 ? -1.0f : 1.0f;
    return math::Vec4f(t.x, t.y, t.z, sign);
}

bool generateTangentSpace(const TangentSpaceContext& context, TangentSpaceScratch& scratch) {
    if (!context.interface) return false;
    TangentSpaceScratch::Buffers& buffers = *scratch.buffers_;
    Corners corners;
    if (!readCorners(context, buffers, corners)) return false;
    const uint32 groups = groupSlots(buffers, corners);
    const CornerKey* keys = corners.keys;
    const uint32* groupOf = corners.slotOf;
    TangentSums* sums = atLeast(buffers.sums, groups);
    std::fill_n(sums, groups, TangentSums{});
    bool anyArea = false;
    const auto addTriangle = [&](const uint32* group, int a, int b, int c) {
        anyArea |= accumulateTriangle(cornerOf(keys[group[a]]), cornerOf(keys[group[b]]),
                                      cornerOf(keys[group[c]]), sums[group[a]], sums[group[b]],
                                      sums[group[c]]);
    };
    for (uint64 f = 0; f < corners.faces; ++f) {
        if (corners.countOf[f] == 0) continue;
        addTriangle(groupOf + 4 * f, 0, 1, 2);
        if (corners.countOf[f] == 4) addTriangle(groupOf + 4 * f, 0, 2, 3);
    }
    if (!anyArea) return false;
    // One frame per group, handed to every corner of it.
    math::Vec4f* frames = atLeast(buffers.frames, groups);
    for (uint32 g = 0; g < groups; ++g) {
        const float* n = keys[g].normal;
        frames[g] = finishTangent(Vec3f(n[0], n[1], n[2]), sums[g]);
    }
    for (uint64 f = 0; f < corners.faces; ++f)
        for (uint32 c = 0; c < corners.countOf[f]; ++c) {
            const math::Vec4f& frame = frames[groupOf[4 * f + c]];
            context.interface->setTSpaceBasic(&context, &frame.x, frame.w, f, c);
        }
    return true;
}

bool generateTangentSpace(const TangentSpaceContext& context) {
    TangentSpaceScratch scratch;
    return generateTangentSpace(context, scratch);
}

}  // namespace qm::vessa_sdk
