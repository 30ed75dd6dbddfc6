#include "sdk/files/referenced_nodes.h"

#include <cstring>
#include <string_view>

#include "sdk/model/node.h"
#include "sdk/scene/scene.h"

namespace qm::vessa_sdk::impl {

ReferencedNodes::ReferencedNodes(Scene& scene, uint64 count)
    : m_scene(scene), m_version(scene.namingVersion()) {
    m_found.reserve(count);
}

Node* ReferencedNodes::find(const char* name) {
    findGroup(&name, 1);
    return m_found.back();
}

// Mixed by a large odd number, whose top bits pick the slot: names of one length that differ in
// their last digit spread over the slots.
ReferencedNodes::Recent& ReferencedNodes::recentSlot(const char* name, uint64 length) {
    const uint64 key = length << 8 | uint8(name[length - 1]);
    return m_recent[(key * 0x9e3779b97f4a7c15ull) >> (64 - kRecentBits)];
}

// The cache answers only while the scene's names stayed as they were at the first lookup: another
// thread may rename or remove nodes meanwhile. A name met again within the group takes the answer
// of its first lookup there.
void ReferencedNodes::findGroup(const char* const* names, uint64 count) {
    const bool cacheHolds = m_scene.namingVersion() == m_version;
    std::array<std::string_view, kGroup> asked;
    std::array<Node*, kGroup> answers;
    // Per name: the place of its answer among the lookups, or kNone once answered.
    std::array<uint64, kGroup> answerAt;
    uint64 askedCount = 0;
    const uint64 first = m_found.size();
    for (uint64 i = 0; i < count; ++i) {
        const char* name = names[i];
        const uint64 length = std::strlen(name);
        m_found.push_back(nullptr);
        answerAt[i] = kNone;
        if (length == 0) continue;
        Recent& recent = recentSlot(name, length);
        const bool same =
            recent.name && recent.length == length && std::memcmp(recent.name, name, length) == 0;
        if (same && recent.lookup != kNone) {
            answerAt[i] = recent.lookup;
        } else if (same && cacheHolds) {
            m_found.back() = recent.node;
        } else {
            answerAt[i] = askedCount;
            asked[askedCount] = std::string_view(name, length);
            recent = Recent{name, length, nullptr, askedCount++};
        }
    }
    m_scene.findNodesByBytes(asked.data(), askedCount, answers.data());
    for (uint64 i = 0; i < count; ++i) {
        if (answerAt[i] == kNone) continue;
        m_found[first + i] = answers[answerAt[i]];
        Recent& recent = recentSlot(names[i], asked[answerAt[i]].size());
        if (recent.lookup == answerAt[i]) {
            recent.node = answers[answerAt[i]];
            recent.lookup = kNone;
        }
    }
}

Node* ReferencedNodes::findAgain(uint64 index, const char* name) {
    if (m_scene.namingVersion() == m_version && index < m_found.size()) return m_found[index];
    return m_scene.findNodeByBytes(name);
}

}  // namespace qm::vessa_sdk::impl
