#pragma once

#include <array>
#include <string_view>

#include "corelib/string.h"
#include "corelib/types.h"

// The Strings of the short texts a reader met lately, one slot per hash of their bytes: a scene
// names the same inputs, types and indices on every node, so most of the names a reader hands
// the node model cost no allocation.
namespace qm::vessa_sdk::impl {

class RecentTexts {
public:
    // A String of `text` as String(bytes, length) makes it (cut at a NUL among them), shared with
    // the last one made of the same bytes when the text is short. The reference holds until the
    // next call.
    const String& of(std::string_view text);

private:
    static constexpr size_t kSlots = 64;
    static constexpr size_t kLongest = 32;

    std::array<String, kSlots> m_slots;
    String m_long;
};

}  // namespace qm::vessa_sdk::impl
