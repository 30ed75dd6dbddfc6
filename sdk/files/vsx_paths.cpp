#include "sdk/files/vsx_paths.h"

#include <bit>
#include <cstring>

#include "corelib/string_impl.h"

namespace qm::vessa_sdk::impl {

namespace {

// The bytes of `word` that are zero, as the high bit of each (exact for every byte: no borrow
// crosses from one byte to the next).
uint64 zeroBytes(uint64 word) {
    constexpr uint64 kLows = 0x7F7F7F7F7F7F7F7F;
    return ~(((word & kLows) + kLows) | word | kLows);
}

// Where the node's name ends, when what follows it splits the same whatever the name: a name
// that is not empty and holds no separator or closing bracket ends at its first separator, after
// which the split depends only on the text from there. 0 otherwise. Names are looked through
// eight bytes at a time: every assign command of a file asks.
uint64 nameEnd(std::string_view text) {
    constexpr uint64 kEach = 0x0101010101010101;
    const uint64 length = text.size();
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    uint64 i = 0;
    for (; i + 8 <= length; i += 8) {
        uint64 word = 0;
        std::memcpy(&word, bytes + i, sizeof word);
        const uint64 marks = zeroBytes(word ^ ('.' * kEach)) | zeroBytes(word ^ ('[' * kEach)) |
                             zeroBytes(word ^ (']' * kEach));
        if (marks != 0) {
            // The first byte in memory is the word's lowest on a little-endian host.
            const int skipped = std::endian::native == std::endian::little
                                    ? std::countr_zero(marks)
                                    : std::countl_zero(marks);
            i += uint64(skipped) / 8;
            return text[i] == ']' ? 0 : i;
        }
    }
    for (; i < length; ++i) {
        const char c = text[i];
        if (c == ']') return 0;
        if (c == '.' || c == '[') return i;
    }
    return 0;
}

bool hasBadIndex(const InputPath& path) {
    for (uint64 i = 0; i < path.count(); ++i)
        if (path[i].index == InputPath::kBadIndex) return true;
    return false;
}

}  // namespace

void VsxPaths::recentIs(const Kept::value_type* entry) {
    if (m_recent[0] == entry) return;
    m_recent[1] = m_recent[0];
    m_recent[0] = entry;
}

const InputPath& VsxPaths::split(std::string_view text, std::string_view& nodeName) {
    const uint64 end = nameEnd(text);
    const std::string_view rest = text.substr(end);
    if (end > 0) {
        const Kept::value_type* found = nullptr;
        for (const Kept::value_type* recent : m_recent)
            if (recent && recent->first == rest) {
                found = recent;
                break;
            }
        if (!found)
            if (auto kept = m_split.find(rest); kept != m_split.end()) found = &*kept;
        if (found) {
            recentIs(found);
            nodeName = text.substr(0, end);
            return found->second;
        }
    }
    InputPath path = InputPath::parse(qm::impl::fromBytes(text));
    m_splitName = path.extract(0).name;
    nodeName = qm::impl::bytesOf(m_splitName);
    if (end == 0 || rest.size() > kMaxKeptLength || hasBadIndex(path)) {
        m_unkept = std::move(path);
        return m_unkept;
    }
    if (m_split.size() >= kMaxEntries) {
        m_split.clear();
        m_recent[0] = m_recent[1] = nullptr;
    }
    const Kept::value_type& entry = *m_split.emplace(std::string(rest), std::move(path)).first;
    recentIs(&entry);
    return entry.second;
}

}  // namespace qm::vessa_sdk::impl
