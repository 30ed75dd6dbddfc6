#pragma once

#include <cstdint>

namespace qm::vessa_sdk::impl {

class Input;

// The shared copies a node replaced by its own, one reference each, kept while the node lives:
// a thread that read the node's entry just before may still be reading the copy. Most nodes
// replace none or one, and hold one word: null, or the one copy itself. A second copy makes a
// pooled record of two, and every second copy after that another. Changed under the node's
// input-list lock.
class ReplacedInputs {
public:
    ReplacedInputs() = default;
    ReplacedInputs(const ReplacedInputs&) = delete;
    ReplacedInputs& operator=(const ReplacedInputs&) = delete;
    // Lets go of every kept copy.
    ~ReplacedInputs();

    // Takes over the caller's reference to `entry`.
    void keep(Input* entry);

private:
    struct Record;
    // Marks a word that holds one copy itself rather than a record: inputs are aligned to whole
    // pointers, so the lowest bit of their address is free.
    static constexpr std::uintptr_t kSingle = 1;

    std::uintptr_t m_word = 0;
};

}  // namespace qm::vessa_sdk::impl
