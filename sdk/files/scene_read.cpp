// Reading scene files by type, and the text forms of a scene.
#include "corelib/file.h"
#include "corelib/log.h"
#include "corelib/path.h"
#include "corelib/string_io.h"
#include "corelib/zip.h"
#include "import/import_scene.h"
#include "sdk/api/interfaces/i_node_iterator.h"
#include "sdk/api/scene_progress.h"
#include "sdk/files/scene_file_types.h"
#include "sdk/files/scene_upgrade.h"
#include "sdk/files/vsa_reader.h"
#include "sdk/files/vsa_writer.h"
#include "sdk/files/vsx_format.h"
#include "sdk/files/vsx_reader.h"
#include "sdk/model/input.h"
#include "sdk/model/node.h"
#include "sdk/scene/scene.h"
#include "sdk/scene/scene_file_scopes.h"

namespace qm::vessa_sdk::impl {

namespace {

// A scene that defines this type is shared with its host as it is: never post-processed.
constexpr const char* kSharedSceneType = "__cli__shared__scene__";

}  // namespace

StringVector Scene::supportedFileTypes() const {
    StringVector types;
    for (const StringVector* list : {&sceneFileTypes(), &usdFileTypes(), &meshFileTypes()}) {
        for (const String& type : *list) types.push_back(type);
    }
    return types;
}

bool Scene::canRead(const String& path) const {
    return (isSceneFileType(path) || isUsdFileType(path) || isMeshFileType(path)) &&
           qm::Path::isFile(path, true);
}

interfaces::INode* Scene::read(const String& requested, bool merge, SceneProgress* progress) {
    FlagRestorer busy(m_reading);
    {
        // Lookups of other threads read the record under the node lock.
        std::lock_guard lock(m_nodesLock);
        m_renames.clear();
    }
    DisableUndoAndEvents quiet(this);
    const bool sharedScene = findDef(kSharedSceneType) != nullptr;
    if (!qm::Path::isFile(requested, true)) {
        logError("File not found: %s", requested.buf());
        return nullptr;
    }
    String path = qm::Path::canonical(requested);
    if (isUsdFileType(path) || isMeshFileType(path)) return readForeign(path, merge, progress);
    if (!isSceneFileType(path)) {
        logError("Cannot read unsupported file format: %s", path.buf());
        return nullptr;
    }
    const bool zipped = path.endsWith(".vsz", true);
    if (zipped) {
        fs::ZipProgressCallback forward;
        if (progress)
            forward = [progress](fs::ZipProgress step) {
                progress->onProgress(step.info, step.progress);
            };
        const StringVector extracted = fs::readZip(path, fs::vszFolder(path), forward);
        if (extracted.empty()) {
            logError("Unable to expand the specified VSZ archive: %s", path.buf());
            return nullptr;
        }
        // The archive unpacks into a folder of its own, which holds the scene file. A scene file
        // left there by an earlier read is no part of this archive.
        path = fs::vszScenePath(path);
        bool unpacked = false;
        for (const String& file : extracted)
            unpacked |= qm::Path::normalize(file) == qm::Path::normalize(path);
        if (!unpacked) {
            logError("The VSZ archive did not contain the expected scene file: %s", path.buf());
            return nullptr;
        }
    }

    LocationRestorer location(m_location, merge ? m_location : path);
    m_location = path;
    const uint64 nodesBefore = nodeCount();
    PreexistingNodes preexisting;
    if (merge) {
        interfaces::INodeIterator* before = nodes(String(), false);
        for (interfaces::INode* node = before->first(); node; node = before->next()) {
            preexisting.set(node, true);
        }
        before->decRef();
    }
    bool ok = false;
    uint64 version = 0;
    {
        FileInfoRestorer header(*this, merge);
        File file;
        if (!file.openReadBinary(path)) {
            logError("Failed to open file in binary mode: %s", path.buf());
            return nullptr;
        }
        const VsxMagic magic = probeVsxMagic(file);
        // Too short to tell its form (the probe logged the read failure): no scene either way.
        if (magic == VsxMagic::Unreadable) {
            logError("The file holds no scene: %s", path.buf());
            return nullptr;
        }
        if (magic == VsxMagic::Found) {
            clearForRead(merge);
            ok = readVsx(this, file, progress);
        } else {
            if (!file.close()) {
                logError("Failed to close file, in order to re-open in text mode: %s", path.buf());
                return nullptr;
            }
            if (!file.openReadText(path)) {
                logError("Failed to re-open file in text mode: %s", path.buf());
                return nullptr;
            }
            clearForRead(merge);
            ok = readVsa(this, file, progress);
        }
        version = fileVersion();
    }
    upgradeScene(vessa_sdk::Scene(this), version, preexisting);
    correctCameraMinimums();
    refreshNameSeqs();
    // A failed read keeps what the reader applied, upgraded, but is not reported as a scene:
    // nothing more is made or written for it.
    if (!ok) return nullptr;
    if (zipped && !sharedScene) {
        resolveInputPaths(true);
        if (nodesBefore == 0) write(path, nullptr);
    }
    return world(!merge);
}

// Unless merging, the scene starts empty, and so do its undo and redo lists, which would replay
// by name against the nodes read.
void Scene::clearForRead(bool merge) {
    if (!merge) clearNodes(false, StringVector());
}

interfaces::INode* Scene::readForeign(const String& path, bool merge, SceneProgress* progress) {
    LocationRestorer location(m_location, merge ? m_location : path);
    m_location = path;
    const auto usdzTempDir = [this] {
        auto* global = static_cast<Node*>(this->global(true));
        return global ? static_cast<Input*>(global->input("usdzTempDir")) : nullptr;
    };
    String tempDir;
    if (Input* setting = usdzTempDir()) setting->asString(tempDir, false, nullptr);
    clearForRead(merge);
    if (Input* setting = usdzTempDir()) setting->setString(tempDir);

    vessa_sdk::Node root;
    const int status = importScene(path, vessa_sdk::Scene(this), root, progress, merge);
    if (status == 0 && root) root->setDisplayName(qm::Path::file(path, false, true));
    refreshNameSeqs();
    if (status != 0) return nullptr;
    // The handle's reference goes; the scene keeps its own.
    return root.impl();
}

bool Scene::parse(const String& text) {
    FileInfoRestorer header(*this, true);
    if (nodeCount() != 0) return parseVsa(this, text);
    FlagRestorer busy(m_parsing);
    return parseVsa(this, text);
}

String Scene::serialize(bool writeDefaults, SceneProgress* progress) {
    StringIO text;
    writeVsaString(this, text, writeDefaults, progress);
    return text.str();
}

}  // namespace qm::vessa_sdk::impl
