#include "sdk/files/vsx_paths.h"

#include "corelib/string_impl.h"

namespace qm::vessa_sdk::impl {

namespace {

// Where the node's name ends, when what follows it splits the same whatever the name: a name
// that is not empty and holds no separator or closing bracket ends at its first separator, after
// which the split depends only on the text from there. 0 otherwise.
uint64 nameEnd(std::string_view text) {
    const uint64 length = text.size();
    for (uint64 i = 0; i < length; ++i) {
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
            if (recent && recent->first == rest) found = recent;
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
