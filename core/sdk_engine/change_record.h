#pragma once

#include <unordered_set>
#include <vector>

#include "corelib/types.h"
#include "sdk/api/input_handle.h"
#include "sdk/api/node_handle.h"

namespace qm::vessa_sdk::impl {

enum class ChangeKind : int32 {
    None = 0,
    NodeAdded = 1,
    NodeRemoved = 2,
    InputAdded = 4,
    InputRemoved = 5,
    InputChanged = 6,
    InputConnected = 7,
};

// One edit of the host's scene waiting for the merge.
struct ChangeRecord {
    ChangeKind kind = ChangeKind::None;
    Node node;
    Input input;
};

// The records between two merges, in recording order. Full storage doubles (from 2), so a burst
// of edits reallocates rarely; the inputs with an `InputChanged` record are indexed, so
// coalescing a drag costs one lookup however many records wait.
class ChangeRecords {
public:
    void append(ChangeRecord record);
    // Whether an `InputChanged` record of this very input (by identity) waits.
    bool hasChangeOf(const Input& input) const;
    // Hands over every record and leaves the list empty, storage freed.
    std::vector<ChangeRecord> take();
    void clear() { take(); }
    const std::vector<ChangeRecord>& items() const { return m_items; }

    bool empty() const { return m_items.empty(); }
    uint64 size() const { return m_items.size(); }
    uint64 capacity() const { return m_items.capacity(); }

private:
    std::vector<ChangeRecord> m_items;
    std::unordered_set<const void*> m_changedInputs;
};

}  // namespace qm::vessa_sdk::impl
