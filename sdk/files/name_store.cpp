#include "sdk/files/name_store.h"

#include <cstring>

namespace qm::vessa_sdk::impl {

const char* NameStore::keep(std::string_view name) {
    char* copy = room(name.size() + 1);
    // An empty view may carry no pointer at all, which memcpy must not be given.
    if (!name.empty()) std::memcpy(copy, name.data(), name.size());
    copy[name.size()] = 0;
    return copy;
}

char* NameStore::room(uint64 bytes) {
    if (bytes > kBlockBytes) {
        // The current block keeps taking the names after it.
        m_blocks.push_back(std::make_unique_for_overwrite<char[]>(bytes));
        return m_blocks.back().get();
    }
    if (bytes > m_freeBytes) {
        m_blocks.push_back(std::make_unique_for_overwrite<char[]>(kBlockBytes));
        m_free = m_blocks.back().get();
        m_freeBytes = kBlockBytes;
    }
    char* place = m_free;
    m_free += bytes;
    m_freeBytes -= bytes;
    return place;
}

}  // namespace qm::vessa_sdk::impl
