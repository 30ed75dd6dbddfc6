// Saving a scene zipped with its resources: the scene goes to a binary file in a private
// temporary folder, named like the archive, and is packed with the files it refers to. The scene
// in memory is the same afterwards.
#include <map>
#include <string>
#include <vector>

#include "corelib/file.h"
#include "corelib/file_system.h"
#include "corelib/log.h"
#include "corelib/os/replaced_file.h"
#include "corelib/path.h"
#include "corelib/zip.h"
#include "sdk/api/interfaces/i_node_iterator.h"
#include "sdk/files/scene_file_scopes.h"
#include "sdk/files/vsx_writer.h"
#include "sdk/model/input.h"
#include "sdk/model/node.h"
#include "sdk/model/well_known_reads.h"
#include "sdk/scene/scene.h"

namespace qm::vessa_sdk::impl {

namespace {

// The archive keeps resources by file name alone. A second file of a name already taken is
// packed as a copy under the first free numbered name ("wood1.png"), and the nodes that name it
// are told that name while the scene is written. The archive keeps the files named like the
// scene (any extension) at its root for the scene itself, so a resource never takes such a name.
struct PackedResources {
    StringVector files;
    std::map<std::string, String> renamed;  // canonical source path -> file name in the archive
};

PackedResources packResources(const StringVector& resources, const String& folder,
                              const String& sceneStem) {
    PackedResources packed;
    std::map<std::string, bool> taken;  // lower-case file names in the archive
    const auto lower = [](const String& name) { return std::string(name.toLower(true).buf()); };
    const auto isTaken = [&](const String& name) {
        return taken[lower(name)] ||
               qm::Path::file(name, false, false).compareNoCase(sceneStem) == 0;
    };
    for (const String& resource : resources) {
        String name = qm::Path::file(resource, false, true);
        if (!isTaken(name)) {
            taken[lower(name)] = true;
            packed.files.push_back(resource);
            continue;
        }
        const String stem = qm::Path::file(resource, false, false),
                     ext = qm::Path::ext(resource, true);
        for (uint64 n = 1;; ++n) {
            name = stem + String(n) + ext;
            if (!isTaken(name)) break;
        }
        taken[lower(name)] = true;
        const String copy = qm::Path::join(folder, name);
        if (!fs::copyFile(resource, copy)) {
            logError("Failed to copy resource %s for the archive.", resource.buf());
            continue;
        }
        logInfo("Resource %s is packed as %s, since %s is taken.", resource.buf(), name.buf(),
                qm::Path::file(resource, false, true).buf());
        packed.files.push_back(copy);
        packed.renamed[qm::Path::canonical(resource).buf()] = name;
    }
    return packed;
}

// While the scene is written, its input paths name their files without folders, renamed where
// the archive needed it; afterwards they are as they were.
class ArchivedPaths {
public:
    ArchivedPaths(Scene& scene, const PackedResources& packed) {
        interfaces::INodeIterator* nodes = scene.nodes("inputPath", false);
        if (!nodes) return;
        for (interfaces::INode* found = nodes->first(); found; found = nodes->next()) {
            auto* node = static_cast<Node*>(found);
            QuietNode quiet(node);
            Saved saved{node, text(node, "dir"), text(node, "file"), text(node, "ext")};
            const auto renamed = packed.renamed.find(qm::Path::canonical(node->asPath()).buf());
            set(node, "dir", String());
            if (renamed != packed.renamed.end()) {
                set(node, "file", qm::Path::file(renamed->second, false, false));
                set(node, "ext", qm::Path::ext(renamed->second, true));
            }
            m_saved.push_back(saved);
        }
        nodes->decRef();
    }
    ~ArchivedPaths() {
        for (const Saved& saved : m_saved) {
            QuietNode quiet(saved.node);
            set(saved.node, "dir", saved.dir);
            set(saved.node, "file", saved.file);
            set(saved.node, "ext", saved.ext);
        }
    }
    ArchivedPaths(const ArchivedPaths&) = delete;
    ArchivedPaths& operator=(const ArchivedPaths&) = delete;

private:
    struct Saved {
        Node* node;
        String dir, file, ext;
    };
    static String text(Node* node, const char* name) {
        String value;
        if (node->hasInput(name, AttrType_String)) {
            static_cast<Input*>(node->input(name))->asString(value, false, nullptr);
        }
        return value;
    }
    static void set(Node* node, const char* name, const String& value) {
        if (node->hasInput(name, AttrType_String)) {
            static_cast<Input*>(node->input(name))->setString(value);
        }
    }
    std::vector<Saved> m_saved;
};

}  // namespace

bool Scene::writeZipped(const String& archive, bool writeDefaults) {
    // The scene file is named like the archive, in a folder no one else can enter.
    os::PrivateTempFolder folder;
    const String target =
        qm::Path::join(folder.path(), qm::Path::file(archive, false, false) + ".vsx");
    File file;
    if (!folder.ok() || !file.openWriteBinary(target)) {
        logError("failed to open file for writing: %s", target.buf());
        return false;
    }
    const bool minimal = well_known::boolIn(findGlobal(), "writeMinimalVsz");
    const PackedResources packed =
        packResources(minimal ? referencedResources(false) : allResources(false), folder.path(),
                      qm::Path::file(archive, false, false));
    bool written = false;
    {
        ArchivedPaths paths(*this, packed);
        recordNodeLibs();
        written = writeVsx(*this, file, writeDefaults, nullptr) && file.close();
    }
    if (!written) return false;

    StringVector files = packed.files.dup();
    if (!files.contains(target, false)) files.insert(0, target);
    if (!fs::writeVsz(archive, files, [](fs::VszProgress) {})) return false;
    logInfo("saved VSZ: %s", archive.buf());
    return true;
}

}  // namespace qm::vessa_sdk::impl
