#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

#include "corelib/string.h"
#include "sdk/values/input_path.h"

// The input paths of a binary file's assign commands, split into elements once per distinct text
// after the node's name: a scene's nodes of one type repeat the same few, and the split of every
// command was a tenth of a read.
namespace qm::vessa_sdk::impl {

class VsxPaths {
public:
    // The elements after the node's name, as the whole path's split less its first element;
    // that element's name goes into `nodeName`, as the bytes a String of it holds. Both are valid
    // until the next call and while `text` is. A path with an unreadable index is split (and
    // logged) again each time.
    const InputPath& split(std::string_view text, std::string_view& nodeName);
    size_t keptCount() const { return m_split.size(); }

private:
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view text) const {
            return std::hash<std::string_view>{}(text);
        }
    };
    // Bounded in count and in each text's length, so a file of distinct or very long paths costs
    // no more memory than a few ordinary ones.
    static constexpr size_t kMaxEntries = 4096;
    static constexpr size_t kMaxKeptLength = 1024;

    using Kept = std::unordered_map<std::string, InputPath, Hash, std::equal_to<>>;
    // Remembers `entry` as the latest found, the one before it as the next latest.
    void recentIs(const Kept::value_type* entry);

    Kept m_split;
    // The entries the last two splits found, latest first: the nodes of one type take their
    // paths in turn ("children[*]", "steps[0].xform", ...), which a comparison finds sooner than
    // a hash. Null when none; cleared with the map.
    const Kept::value_type* m_recent[2] = {};
    InputPath m_unkept;
    // The node's name of the last path split whole.
    String m_splitName;
};

}  // namespace qm::vessa_sdk::impl
