#include "sdk/files/recent_texts.h"

#include <cstring>

#include "corelib/string_impl.h"

namespace qm::vessa_sdk::impl {

namespace {

template <class Word>
Word load(const char* bytes) {
    Word word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

// A slot by the text's length and its first and last bytes: a few instructions at any length,
// and the texts of a scene differ there (names, indices, the numbers that end node names). Texts
// that differ only within share a slot, which costs a String, never a wrong one.
template <size_t kSlots>
size_t slotOf(std::string_view text) {
    static_assert((kSlots & (kSlots - 1)) == 0 && kSlots > 1);
    constexpr int kSlotBits = __builtin_ctzll(kSlots);
    const char* bytes = text.data();
    const size_t size = text.size();
    uint64 first = 0;
    uint64 last = 0;
    if (size >= 8) {
        first = load<uint64>(bytes);
        last = load<uint64>(bytes + size - 8);
    } else if (size >= 4) {
        first = load<uint32>(bytes);
        last = load<uint32>(bytes + size - 4);
    } else if (size > 0) {
        first = uint64(uint8(bytes[0])) | uint64(uint8(bytes[size / 2])) << 8;
        last = uint8(bytes[size - 1]);
    }
    uint64 hash = (first ^ size) * 0x9E3779B97F4A7C15ull;
    hash = (hash ^ last) * 0xC2B2AE3D27D4EB4Full;
    return size_t(hash >> (64 - kSlotBits));
}

}  // namespace

const String& RecentTexts::of(std::string_view text) {
    if (text.size() > kLongest) {
        m_long = qm::impl::fromBytes(text);
        return m_long;
    }
    String& recent = m_slots[slotOf<kSlots>(text)];
    if (qm::impl::bytesOf(recent) != text) recent = qm::impl::fromBytes(text);
    return recent;
}

}  // namespace qm::vessa_sdk::impl
