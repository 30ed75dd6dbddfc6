#pragma once

namespace qm::vessa_sdk::impl {

class Input;

// The shared copies a node replaced by its own, one reference each, kept while the node lives:
// a thread that read the node's entry just before may still be reading the copy. Most nodes
// replace none and hold one null pointer; each kept copy costs one pooled record of two
// pointers. Changed under the node's input-list lock.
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
    Record* m_newest = nullptr;
};

}  // namespace qm::vessa_sdk::impl
