#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "corelib/types.h"

// The node names of a read's pending references, kept until the last statement is read: a scene
// of a million instances names a node twice per instance, and a String record per name cost
// more than the entry that holds it.
namespace qm::vessa_sdk::impl {

class NameStore {
public:
    NameStore() = default;
    NameStore(const NameStore&) = delete;
    NameStore& operator=(const NameStore&) = delete;

    // A copy of `name`, NUL-terminated, that stays where it is until the store goes.
    const char* keep(std::string_view name);

private:
    // Names are packed into blocks of this size; a longer name gets a block of its own.
    static constexpr uint64 kBlockBytes = 64 * 1024;

    char* room(uint64 bytes);

    std::vector<std::unique_ptr<char[]>> m_blocks;
    char* m_free = nullptr;
    uint64 m_freeBytes = 0;
};

}  // namespace qm::vessa_sdk::impl
