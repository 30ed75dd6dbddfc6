// Resolving a texture set: the channel word of the given file gives the name prefix the set's
// files share; the largest group of sibling files with that prefix is the set, and each channel
// takes the first file of the group named for it (or the file its override names).
#include <vector>

#include "corelib/file_system.h"
#include "corelib/path.h"
#include "sdk/api/input_handle.h"
#include "sdk/api/node_handle.h"
#include "sdk/handles/pbr_archive.h"
#include "sdk/handles/pbr_normal_variants.h"
#include "sdk/handles/pbr_texture_set.h"

namespace qm::vessa_sdk::impl {

namespace {

using ChannelTable = std::vector<PbrChannelWords>;

// A file name matched against the channel words.
struct Classified {
    int channel = -1;
    String keyword;
};

// The name prefix of the set a file's name (without extension) belongs to: the name before the
// shortest tail that starts with a match word, the channels tried in table order. The whole name
// never counts, so a name needs a prefix before its channel word.
bool findPrefix(const String& name, const ChannelTable& table, String& prefix) {
    for (uint64 n = 1; n < name.len(); ++n) {
        const String tail = name.right(n);
        for (const PbrChannelWords& channel : table)
            for (const String& word : channel.words)
                if (tail.startsWith(word, true)) {
                    prefix = name.left(name.len() - n);
                    return true;
                }
    }
    return false;
}

// The longest match word that `rest` (a name after the prefix) starts with; among words of one
// length the first in table order.
Classified classify(const String& rest, const ChannelTable& table) {
    Classified best;
    for (const PbrChannelWords& channel : table)
        for (const String& word : channel.words)
            if (rest.startsWith(word, true) &&
                (best.channel < 0 || word.len() > best.keyword.len()))
                best = {channel.channel, word};
    return best;
}

bool startsWithAny(const String& text, const StringVector& words) {
    for (const String& word : words)
        if (text.startsWith(word, true)) return true;
    return false;
}

// A candidate file: its path and its name without extension.
struct Candidate {
    qm::Path path;
    String stem;
};

// The files of the folder with a set's extension whose names start with the prefix.
std::vector<Candidate> listCandidates(const String& dir, const StringVector& exts,
                                      const String& prefix) {
    std::vector<Candidate> candidates;
    for (const String& file : fs::listFiles(dir, exts)) {
        // The name's text alone first: a folder holds many files and few candidates.
        if (!file.fromLast('/').startsWith(prefix, true)) continue;
        const qm::Path path(file, true);
        candidates.push_back({path, path.file(false)});
    }
    return candidates;
}

// The largest group of candidates that belong together: every file whose name ends like a
// channel file's name after its channel word (a resolution suffix such as "_2K", or nothing).
// On equal sizes the group found first wins. Empty when no group has two files.
std::vector<qm::Path> chooseGroup(const std::vector<Candidate>& candidates, const String& prefix,
                                  const ChannelTable& table) {
    std::vector<qm::Path> chosen;
    for (const Candidate& candidate : candidates) {
        const String rest = candidate.stem.substring(prefix.len());
        const Classified kind = classify(rest, table);
        if (kind.channel < 0) continue;
        const String remainder = rest.substring(kind.keyword.len());
        std::vector<qm::Path> group;
        for (const Candidate& other : candidates)
            if (remainder.isEmpty() || other.stem.endsWith(remainder, true))
                group.push_back(other.path);
        if (group.size() >= 2 && group.size() > chosen.size()) chosen = std::move(group);
    }
    return chosen;
}

// A set that ships both normal-map variants keeps one: the OpenGL map when it was the file given,
// else the DirectX map. Only the group's normal maps are looked at, and only their names after
// the prefix, so that "Gloss", "Glass" or "Index" elsewhere never counts as a variant.
void keepOneNormalVariant(std::vector<qm::Path>& group, const String& prefix, const String& given,
                          const ChannelTable& table) {
    int64 dx = -1, gl = -1;
    for (uint64 i = 0; i < group.size(); ++i) {
        const String rest = group[i].file(true).substring(prefix.len());
        if (classify(rest, table).channel != kPbrNormal) continue;
        if (isDirectXNamed(rest)) dx = int64(i);
        if (isOpenGLNamed(rest)) gl = int64(i);
    }
    if (dx < 0 || gl < 0) return;
    const bool givenIsOpenGL = qm::Path::canonical(given) == group[uint64(gl)].canonical();
    group.erase(group.begin() + (givenIsOpenGL ? dx : gl));
}

// The text of the node's override for the channel, read with evaluation so that a connected
// override gives its source's value; empty without a node or an "overrides" member of that name.
String overrideOf(const vessa_sdk::Node& node, const String& channel) {
    if (!node.hasInput("overrides")) return String();
    const vessa_sdk::Input overrides = node.input("overrides");
    return overrides.hasInput(channel) ? overrides.input(channel).asString(true, nullptr)
                                       : String();
}

}  // namespace

uint64 PbrTextureSet::resolve(const String& path, interfaces::INode* nodeInterface) {
    const ChannelTable table = pbrChannelTable(m_matches);
    clear(true);

    qm::Path input(path, true);
    if (input.isFile()) {
        m_inputPath = input.canonical();
        if (input.hasExt(".zip")) {
            const String selected = unpackTextureArchive(m_inputPath, table, m_imageExts);
            if (!selected.isEmpty()) input = qm::Path(selected, true);
        }
    }
    if (!input.isFile()) return 0;

    String prefix;
    if (!findPrefix(input.file(false), table, prefix)) return 0;
    std::vector<qm::Path> group =
        chooseGroup(listCandidates(input.dir(), m_imageExts, prefix), prefix, table);
    if (group.empty()) return 0;
    keepOneNormalVariant(group, prefix, path, table);

    // Overrides may be connected to nodes that must be prepared before they can be read.
    const vessa_sdk::Node node(nodeInterface);
    for (vessa_sdk::Node dependency : node.dependencies(true, false)) dependency.nodePrep();

    for (int channel = 0; channel < kPbrChannelCount; ++channel) {
        String& found = m_paths[channel];
        const String override = overrideOf(node, pbrChannelName(channel));
        if (!override.isEmpty()) {
            found =
                qm::Path::isFile(override, true) ? override : qm::Path::join(input.dir(), override);
            if (qm::Path::isFile(found, true)) ++m_resolvedCount;
            continue;
        }
        for (const qm::Path& file : group)
            if (startsWithAny(file.file(true).removeFirst(prefix, true), m_matches[channel])) {
                found = file.canonical();
                ++m_resolvedCount;
                break;
            }
    }
    return m_resolvedCount;
}

}  // namespace qm::vessa_sdk::impl
