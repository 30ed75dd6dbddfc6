#include "sdk/prepare/tangent_space.h"

#include <tbb/parallel_sort.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "corelib/fnv.h"

namespace qm::vessa_sdk {

namespace {

using math::Vec3d;

constexpr double kMinUvArea = 1e-20;

Vec3d wide(const math::Vec3f& v) {
    return Vec3d(v.x, v.y, v.z);
}

// What makes two corners one: the frame is shared by corners that agree on all of it.
struct CornerKey {
    math::Vec3f position;
    math::Vec3f normal;
    math::Vec2f uv;
};
static_assert(sizeof(CornerKey) == 32);

// The corners of every face and the slots they read: a slot holds one position, normal and UV,
// shared by the corners of one vertex when the mesh names its vertices, else one per corner.
struct Corners {
    std::vector<uint64> firstOfFace;  // corners of face f: [firstOfFace[f], firstOfFace[f + 1])
    std::vector<uint64> slotOf;       // per corner
    std::vector<CornerKey> slots;
};

void readKey(const TangentSpaceContext& context, uint64 face, uint32 corner, CornerKey& key) {
    const TangentSpaceInterface& mesh = *context.interface;
    mesh.position(&context, &key.position.x, face, corner);
    mesh.normal(&context, &key.normal.x, face, corner);
    mesh.texCoord(&context, &key.uv.x, face, corner);
}

Corners readCorners(const TangentSpaceContext& context) {
    const TangentSpaceInterface& mesh = *context.interface;
    const uint64 faces = mesh.faceCount(&context);
    Corners corners;
    corners.firstOfFace.resize(faces + 1);
    for (uint64 f = 0; f < faces; ++f) {
        const uint32 n = mesh.verticesOfFace(&context, f);
        corners.firstOfFace[f + 1] = corners.firstOfFace[f] + (n == 3 || n == 4 ? n : 0);
    }
    const uint64 total = corners.firstOfFace[faces];
    corners.slotOf.resize(total);
    // Vertex indices far beyond the corner count are no help: each corner reads its own slot.
    uint64 vertices = 0;
    bool byVertex = mesh.vertexIndex != nullptr;
    for (uint64 f = 0; byVertex && f < faces; ++f)
        for (uint64 k = corners.firstOfFace[f]; k < corners.firstOfFace[f + 1]; ++k)
            vertices = std::max<uint64>(
                vertices,
                uint64(mesh.vertexIndex(&context, f, uint32(k - corners.firstOfFace[f]))) + 1);
    byVertex = byVertex && vertices <= 4 * total + 16;
    constexpr uint64 kUnread = ~uint64(0);
    std::vector<uint64> slotOfVertex(byVertex ? vertices : 0, kUnread);
    corners.slots.reserve(byVertex ? std::min(vertices, total) : total);
    for (uint64 f = 0; f < faces; ++f)
        for (uint64 k = corners.firstOfFace[f]; k < corners.firstOfFace[f + 1]; ++k) {
            const uint32 corner = uint32(k - corners.firstOfFace[f]);
            uint64* known =
                byVertex ? &slotOfVertex[mesh.vertexIndex(&context, f, corner)] : nullptr;
            if (known && *known != kUnread) {
                corners.slotOf[k] = *known;
                continue;
            }
            corners.slotOf[k] = corners.slots.size();
            if (known) *known = corners.slots.size();
            readKey(context, f, corner, corners.slots.emplace_back());
        }
    return corners;
}

// The group of every slot (slots with equal keys share one) and the number of groups. The keys
// are sorted by hash, so equal keys meet; a hash shared by different keys is told apart by
// comparing the keys of its run.
std::pair<std::vector<uint64>, uint64> groupSlots(const std::vector<CornerKey>& keys) {
    std::vector<std::pair<uint64, uint64>> order(keys.size());
    for (uint64 k = 0; k < keys.size(); ++k) order[k] = {fnv1a64(&keys[k], sizeof(CornerKey)), k};
    tbb::parallel_sort(order.begin(), order.end());
    std::vector<uint64> groupOf(keys.size());
    uint64 groups = 0;
    for (uint64 runStart = 0; runStart < order.size();) {
        uint64 runEnd = runStart + 1;
        while (runEnd < order.size() && order[runEnd].first == order[runStart].first) ++runEnd;
        for (uint64 i = runStart; i < runEnd; ++i) {
            const CornerKey& key = keys[order[i].second];
            uint64 group = groups;
            for (uint64 j = runStart; j < i; ++j)
                if (std::memcmp(&keys[order[j].second], &key, sizeof key) == 0) {
                    group = groupOf[order[j].second];
                    break;
                }
            groupOf[order[i].second] = group;
            if (group == groups) ++groups;
        }
        runStart = runEnd;
    }
    return {std::move(groupOf), groups};
}

}  // namespace

bool addTriangleTangents(const TangentCorner& c0, const TangentCorner& c1, const TangentCorner& c2,
                         TangentSums& s0, TangentSums& s1, TangentSums& s2) {
    const Vec3d e1 = wide(c1.position) - wide(c0.position);
    const Vec3d e2 = wide(c2.position) - wide(c0.position);
    const double du1 = double(c1.uv.x) - c0.uv.x;
    const double dv1 = double(c1.uv.y) - c0.uv.y;
    const double du2 = double(c2.uv.x) - c0.uv.x;
    const double dv2 = double(c2.uv.y) - c0.uv.y;
    const double det = du1 * dv2 - du2 * dv1;
    if (!(0.5 * std::fabs(det) >= kMinUvArea)) return false;
    const Vec3d tangent = (e1 * dv2 - e2 * dv1) * (1.0 / det);
    const Vec3d bitangent = (e2 * du1 - e1 * du2) * (1.0 / det);
    for (TangentSums* sums : {&s0, &s1, &s2}) {
        sums->tangent = sums->tangent + tangent;
        sums->bitangent = sums->bitangent + bitangent;
    }
    return true;
}

math::Vec4f finishTangent(const math::Vec3f& normal, const TangentSums& sums) {
    Vec3d n = wide(normal);
    Vec3d t = sums.tangent;
    const double normalLength = Vec3d::length(n);
    if (normalLength > 0 && std::isfinite(normalLength)) {
        n = n * (1.0 / normalLength);
        t = t - n * Vec3d::dot(n, t);
    }
    const double length = Vec3d::length(t);
    if (!(length > 1e-12) || !std::isfinite(length)) return math::Vec4f(1, 0, 0, 1);
    t = t * (1.0 / length);
    const float sign = Vec3d::dot(Vec3d::cross(n, t), sums.bitangent) < 0 ? -1.0f : 1.0f;
    return math::Vec4f(float(t.x), float(t.y), float(t.z), sign);
}

bool generateTangentSpace(const TangentSpaceContext& context) {
    if (!context.interface) return false;
    const Corners corners = readCorners(context);
    // Named, not a structured binding: the lambdas below read it, which not every compiler of
    // the fuzz build allows for a binding.
    const std::pair<std::vector<uint64>, uint64> groups = groupSlots(corners.slots);
    const std::vector<uint64>& groupOfSlot = groups.first;
    std::vector<TangentSums> sums(groups.second);
    const uint64 faces = corners.firstOfFace.size() - 1;
    bool anyArea = false;
    const auto corner = [&](uint64 k) {
        const CornerKey& key = corners.slots[corners.slotOf[k]];
        return TangentCorner{key.position, key.uv};
    };
    const auto sumsOf = [&](uint64 k) -> TangentSums& {
        return sums[groupOfSlot[corners.slotOf[k]]];
    };
    const auto addTriangle = [&](uint64 a, uint64 b, uint64 c) {
        anyArea |=
            addTriangleTangents(corner(a), corner(b), corner(c), sumsOf(a), sumsOf(b), sumsOf(c));
    };
    for (uint64 f = 0; f < faces; ++f) {
        const uint64 first = corners.firstOfFace[f];
        const uint64 count = corners.firstOfFace[f + 1] - first;
        if (count == 0) continue;
        addTriangle(first, first + 1, first + 2);
        if (count == 4) addTriangle(first, first + 2, first + 3);
    }
    if (!anyArea) return false;
    // One frame per slot, handed to every corner that reads it.
    std::vector<math::Vec4f> frames(corners.slots.size());
    for (uint64 slot = 0; slot < frames.size(); ++slot)
        frames[slot] = finishTangent(corners.slots[slot].normal, sums[groupOfSlot[slot]]);
    for (uint64 f = 0; f < faces; ++f)
        for (uint64 k = corners.firstOfFace[f]; k < corners.firstOfFace[f + 1]; ++k) {
            const math::Vec4f& frame = frames[corners.slotOf[k]];
            context.interface->setTSpaceBasic(&context, &frame.x, frame.w, f,
                                              uint32(k - corners.firstOfFace[f]));
        }
    return true;
}

}  // namespace qm::vessa_sdk
