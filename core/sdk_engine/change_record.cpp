#include "core/sdk_engine/change_record.h"

#include <utility>

namespace qm::vessa_sdk::impl {

void ChangeRecords::append(ChangeRecord record) {
    if (m_items.size() == m_items.capacity())
        m_items.reserve(m_items.capacity() == 0 ? 2 : m_items.capacity() * 2);
    // The record holds the input, so its address stays a valid key while the record waits.
    if (record.kind == ChangeKind::InputChanged) m_changedInputs.insert(record.input.impl());
    m_items.push_back(std::move(record));
}

bool ChangeRecords::hasChangeOf(const Input& input) const {
    return m_changedInputs.count(input.impl()) > 0;
}

std::vector<ChangeRecord> ChangeRecords::take() {
    std::vector<ChangeRecord> taken;
    taken.swap(m_items);
    std::unordered_set<const void*>().swap(m_changedInputs);
    return taken;
}

}  // namespace qm::vessa_sdk::impl
