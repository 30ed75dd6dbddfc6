#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "corelib/file_system.h"
#include "corelib/hash_map.h"
#include "corelib/log.h"
#include "corelib/path.h"
#include "sdk/api/interfaces/i_node_iterator.h"
#include "sdk/api/node_handle.h"
#include "sdk/api/pbr_texture_set_handle.h"
#include "sdk/handles/handle_conversions.h"
#include "sdk/scene/scene.h"

// The files a scene's path nodes use: listed (all, referenced, missing) and gathered into the
// "res" folder beside the scene file.
namespace qm::vessa_sdk::impl {

namespace {

using Iterator = RefersTo<interfaces::INodeIterator>;

// One listed file and the path node whose own file it is (null for the other textures of a PBR
// set, which no node names).
struct Resource {
    String path;
    interfaces::INode* owner = nullptr;
};

// The files a scene lists, each once, in order of first appearance.
class ResourceList {
public:
    // A file listed again keeps its place; the node that names it becomes its owner.
    void add(const String& path, interfaces::INode* owner) {
        if (const auto* listed = m_listed.find(path)) {
            if (owner && !m_items[listed->value].owner) m_items[listed->value].owner = owner;
            return;
        }
        m_listed.set(path, m_items.size());
        m_items.push_back({path, owner});
    }
    const ds::Vector<Resource>& items() const { return m_items; }

private:
    ds::HashMap<String, uint64> m_listed;  // path -> place in m_items
    ds::Vector<Resource> m_items;
};

// Walks the path nodes and lists their files; `found` adds a node's existing files, `missing`
// one that was not found.
ds::Vector<Resource> listResources(Scene& scene, bool referencedOnly, bool includeMissing,
                                   bool missingOnly) {
    const StringVector types{String("inputPath")};
    Iterator nodes =
        adopt<Iterator>(referencedOnly && scene.findWorld() ? scene.stateDependencies(types, false)
                                                            : scene.nodes(types, false));
    ResourceList list;
    ds::HashMap<String, bool> handled;
    for (interfaces::INode* node = nodes ? nodes->first() : nullptr; node; node = nodes->next()) {
        const String written = node->asPath();
        if (qm::Path::file(written, false, true).isEmpty() || handled.find(written)) continue;
        handled.set(written, true);
        const String found = scene.resolveInputPath(node, false);
        if (qm::Path::isFile(found, true)) {
            if (missingOnly) continue;
            if (node->isTypeOf(String("pbr")) &&
                qm::Path::ext(written, true).compareNoCase(String(".zip")) != 0) {
                PbrTextureSet set;
                set.resolve(found, vessa_sdk::Node(node));
                for (const String& texture : set.resolvedPaths())
                    if (qm::Path::isFile(texture, true))
                        list.add(qm::Path::canonical(texture), nullptr);
            }
            list.add(qm::Path::canonical(found), node);
        } else if (includeMissing || missingOnly) {
            list.add(qm::Path::normalize(written), nullptr);
        }
    }
    return list.items();
}

// Whether two files hold the same bytes, compared a chunk at a time.
bool sameBytes(const String& first, const String& second) {
    using Stream = std::unique_ptr<FILE, int (*)(FILE*)>;
    const Stream a(fs::Fopen(first, "rb"), fs::Fclose), b(fs::Fopen(second, "rb"), fs::Fclose);
    if (!a || !b) return false;
    constexpr int64 kChunk = 1 << 16;
    std::vector<char> left(kChunk), right(kChunk);
    for (;;) {
        const int64 n = fs::Fread(left.data(), 1, kChunk, a.get());
        if (fs::Fread(right.data(), 1, kChunk, b.get()) != n ||
            std::memcmp(left.data(), right.data(), size_t(n)) != 0)
            return false;
        if (n < kChunk) return true;
    }
}

// The first name of the form <name><n><ext> (n from 1) in `folder` that is not taken.
template <class Taken>
String freeNumberedName(const String& folder, const String& fileName, const Taken& taken) {
    const String stem = qm::Path::stripExt(fileName);
    const String ext = qm::Path::ext(fileName, true);
    for (uint64 n = 1;; ++n) {
        const String candidate = qm::Path::join(folder, stem + String(n) + ext);
        if (!taken(candidate)) return candidate;
    }
}

}  // namespace

StringVector Scene::collectResources(bool referencedOnly, bool includeMissing, bool missingOnly) {
    StringVector paths;
    for (const Resource& resource :
         listResources(*this, referencedOnly, includeMissing, missingOnly))
        paths.push_back(resource.path);
    return paths;
}

StringVector Scene::allResources(bool includeMissing) {
    return collectResources(false, includeMissing, false);
}

StringVector Scene::referencedResources(bool includeMissing) {
    return collectResources(true, includeMissing, false);
}

StringVector Scene::missingResources(bool referencedOnly) {
    return collectResources(referencedOnly, true, true);
}

bool Scene::gatherResources(bool referencedOnly) {
    const String target = qm::Path::join(qm::Path::dir(applyMacros(m_location), false), "res");
    const ds::Vector<Resource> resources = listResources(*this, referencedOnly, false, false);
    if (resources.empty()) {
        logInfo("There are no referenced resources to gather.");
        return true;
    }
    if (!fs::mkDir(target)) {
        logError("Failed to create 'res' dir: %s", target.buf());
        return false;
    }
    logInfo("Gathering %llu resource%s to: %s", (unsigned long long)resources.size(),
            resources.size() == 1 ? "" : "s", target.buf());

    // Files of one name from different folders must not land on one file: the files already in
    // place keep their names, and each later claimant of a taken name gets a numbered one.
    const String canonicalTarget = qm::Path::canonical(target);
    ds::HashMap<String, String> claimed;  // destination -> source
    for (const Resource& resource : resources)
        if (qm::Path::dir(resource.path, false) == canonicalTarget)
            claimed.set(resource.path, resource.path);
    bool failed = false;
    for (const Resource& resource : resources) {
        const String& source = resource.path;
        const String fileName = qm::Path::file(source, false, true);
        String destination = qm::Path::join(canonicalTarget, fileName);
        if (destination == source) continue;
        // A file already there that no resource claimed is someone else's, unless it holds the
        // very bytes to be copied.
        const auto taken = [&](const String& candidate) {
            if (const auto* claim = claimed.find(candidate)) return !(claim->value == source);
            return fs::isFile(candidate) && !sameBytes(candidate, source);
        };
        if (taken(destination)) {
            const auto* claim = claimed.find(destination);
            const String first = claim ? claim->value : destination;
            destination = freeNumberedName(canonicalTarget, fileName, taken);
            logInfo("Both %s and %s are named %s; copying the second as %s.", first.buf(),
                    source.buf(), fileName.buf(), destination.buf());
        }
        claimed.set(destination, source);
        if (!fs::copyFile(source, destination)) {
            logError(" Failed: %s", source.buf());
            failed = true;
            continue;
        }
        logInfo("  Copied: %s", source.buf());
        if (resource.owner && !(destination == qm::Path::join(canonicalTarget, fileName)))
            resource.owner->setPath(canonicalTarget, qm::Path::file(destination, false, false),
                                    qm::Path::ext(destination, true));
    }
    logInfo("Gather done.");
    return !failed;
}

}  // namespace qm::vessa_sdk::impl
