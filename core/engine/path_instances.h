#pragma once

#include <unordered_set>
#include <vector>

#include "corelib/math_types.h"
#include "corelib/types.h"
#include "sdk/api/handle_vectors.h"
#include "sdk/api/node_handle.h"

namespace qm::vessa {

// The key of the v-th item under `seed`: instancer elements and grass instances are filed under
// keys combined from their path's, in wrapping 64-bit arithmetic.
constexpr uint64 combineKey(uint64 seed, uint64 v) {
    return seed ^ (v + 0x9e3779b9u + (seed << 6) + (seed >> 2));
}

// Render-flag bits of an instance.
inline constexpr uint32 kVisibleToCamera = 0x4;
inline constexpr uint32 kVisibleInReflection = 0x8;
inline constexpr uint32 kVisibleInRefraction = 0x10;
inline constexpr uint32 kVisibleToIndirect = 0x20;
inline constexpr uint32 kCastShadows = 0x40;
inline constexpr uint32 kCaptureShadows = 0x80;
inline constexpr uint32 kBooleanRemove = 0x400;
inline constexpr uint32 kBooleanSubtract = 0x800;
inline constexpr uint32 kBooleanCut = 0x1800;
inline constexpr uint32 kHasMaterial = 0x2000;

// The render-flag word of an instance under `parent`: the visibility bits its "renderFlags" node
// sets (all but capturing shadows by default), the visibility byte, the Boolean operation and
// whether the path resolved to a material.
uint32 readRenderFlags(const vessa_sdk::Node& parent, uint8 visibility, bool hasMaterial);

class Intersector;

// The frame placed before a path's transform: the fitted frame of a mesh leaf shown as a proxy
// shape; null for everything else.
const math::Mat4d* proxyFrame(const vessa_sdk::Node& leaf, const Intersector* surface);
// The instance transform of a world matrix of the node model (translation in the last row):
// transpose(frame · world), or transpose(world) without a frame.
math::Mat4d placedTransform(const math::Mat4d* frame, const math::Mat4d& world);

// Orders the nodes by their "priority" input, highest first.
void sortNodesByPriority(vessa_sdk::NodeVector& nodes);

// The keys of the instances that existed before a geometry update and that no path has produced
// again yet; what is left afterwards is deleted. Hash-based, so an instancer of n elements costs
// O(n) however many keys there are.
class UnseenKeys {
public:
    void add(uint64 key);
    void remove(uint64 key) { m_pending.erase(key); }
    bool contains(uint64 key) const { return m_pending.count(key) != 0; }
    uint64 size() const { return m_pending.size(); }
    // The keys still unseen, in the order they were added.
    std::vector<uint64> remaining() const;

private:
    std::vector<uint64> m_order;
    std::unordered_set<uint64> m_pending;
};

}  // namespace qm::vessa
