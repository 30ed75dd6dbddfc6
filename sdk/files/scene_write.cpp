// Writing scene files by type: text, binary, or zipped with the scene's resources. A file that
// already exists keeps its old content until the new one is complete on disk.
#include <algorithm>
#include <vector>

#include "corelib/file.h"
#include "corelib/file_system.h"
#include "corelib/log.h"
#include "corelib/os/replaced_file.h"
#include "corelib/path.h"
#include "corelib/zip.h"
#include "sdk/api/interfaces/i_lib_info.h"
#include "sdk/api/interfaces/i_node_iterator.h"
#include "sdk/scene/scene_file_scopes.h"
#include "sdk/model/node.h"
#include "sdk/scene/scene.h"
#include "sdk/files/vsa_writer.h"
#include "sdk/files/vsi_header.h"
#include "sdk/files/vsx_writer.h"
#include "sdk/model/input.h"
#include "sdk/model/well_known_reads.h"

namespace qm::vessa_sdk::impl {

namespace {

Input* inputOf(Node* node, const char* name) {
    return static_cast<Input*>(node->input(name));
}

// The nodes of an iterator, which is released.
std::vector<Node*> listed(interfaces::INodeIterator* nodes) {
    std::vector<Node*> out;
    if (!nodes) return out;
    for (interfaces::INode* node = nodes->first(); node; node = nodes->next()) {
        out.push_back(static_cast<Node*>(node));
    }
    nodes->decRef();
    return out;
}

// Holds a reference on the scene and its events off for the scope.
class WriteScope {
public:
    explicit WriteScope(Scene& scene) : m_scene(scene) {
        m_scene.incRef();
        m_scene.disableEvents();
    }
    ~WriteScope() {
        m_scene.enableEvents();
        m_scene.decRef();
    }
    WriteScope(const WriteScope&) = delete;
    WriteScope& operator=(const WriteScope&) = delete;

private:
    Scene& m_scene;
};

// The sample-image paths of one beauty pass before and after the scene moves.
struct PassImages {
    Node* pass = nullptr;
    String oldImage, oldTemp, newImage, newTemp;
};

// Whether a sample image may serve the scene, and how far it got.
struct Usable {
    bool ok = false;
    uint64 iterations = 0;
};

Usable usable(const String& path, Node* pass, uint64 sceneHash) {
    VsiHeader header;
    if (!header.read(path, nullptr) || !header.checkResume(pass, sceneHash)) return {};
    return {true, header.iterations};
}

// A node whose name, or in text its type, the file could not give back would end the read of
// what was saved; such a save fails before anything is written.
bool namesAreSpellable(Scene& scene, const String& target, bool text) {
    for (Node* node : listed(scene.nodes(String(), false))) {
        if (!Scene::isLegalNodeName(node->name())) {
            logError("Cannot save %s: node '%s' has a name the file cannot hold.", target.buf(),
                     node->name().buf());
            return false;
        }
        if (text && !Scene::isLegalNodeName(node->type())) {
            logError("Cannot save %s: node '%s' has the type '%s', which a text file cannot hold.",
                     target.buf(), node->name().buf(), node->type().buf());
            return false;
        }
    }
    return true;
}

}  // namespace

bool Scene::write(const String& requested, SceneProgress* /*progress*/) {
    WriteScope scope(*this);
    FlagRestorer busy(m_writing);
    const String target = applyMacros(qm::Path::normalize(requested));
    const bool text = target.endsWith(".vsa", true);
    if (!namesAreSpellable(*this, target, text)) return false;
    const bool writeDefaults = well_known::boolIn(findGlobal(), "writeDefaults");
    if (target.endsWith(".vsz", true))
        return writeZipped(qm::Path::normalize(target), writeDefaults);

    const bool moved = qm::Path::normalize(location(true)) != target;
    std::vector<PassImages> passes;
    for (Node* pass : listed(beautyPasses())) {
        passes.push_back({pass, vsiPath(pass), vsiTempPath(pass), String(), String()});
    }

    os::ReplacedFile replaced(target);
    File file;
    if (!replaced.ok() ||
        !file.open(replaced.path(), File::Write, text ? File::Text : File::Binary)) {
        logError("failed to open file for writing: %s", target.buf());
        return false;
    }
    recordNodeLibs();
    const bool written = text ? writeVsaFile(this, file, writeDefaults, nullptr)
                              : writeVsx(*this, file, writeDefaults, nullptr) && file.close();
    if (!written) return false;
    if (!replaced.commit()) {
        logError("Failed to replace %s with the file written.", target.buf());
        return false;
    }

    m_location = target;
    // The scene hash walks every node: it is made only for the sample images it checks.
    const uint64 sceneHash = passes.empty() ? 0 : hash(StringVector());
    for (PassImages& images : passes) {
        images.newImage = vsiPath(images.pass);
        images.newTemp = vsiTempPath(images.pass);
        followSampleImages(images.pass, images.oldImage, images.oldTemp, images.newImage,
                           images.newTemp, moved, sceneHash);
    }
    return true;
}

// After a save the sample images follow the scene: the usable image that got furthest becomes
// the new sample image, and the temporary ones go.
void Scene::followSampleImages(Node* pass, const String& oldImage, const String& oldTemp,
                               const String& newImage, const String& newTemp, bool moved,
                               uint64 sceneHash) {
    if (!moved) {
        const Usable temp = usable(newTemp, pass, sceneHash);
        const Usable image = usable(newImage, pass, sceneHash);
        if (temp.ok && (!image.ok || temp.iterations > image.iterations)) {
            fs::moveFile(newTemp, newImage);
        }
        fs::rmFile(newTemp);
        return;
    }
    String pick;
    uint64 best = 0;
    if (const Usable image = usable(oldImage, pass, sceneHash); image.ok) {
        pick = oldImage;
        best = image.iterations;
    }
    // A later file wins only with strictly more iterations than the pick, or than 0.
    for (const String& candidate : {oldTemp, newImage, newTemp}) {
        const Usable found = usable(candidate, pass, sceneHash);
        if (found.ok && found.iterations > best) {
            pick = candidate;
            best = found.iterations;
        }
    }
    if (pick.isEmpty()) {
        fs::rmFile(newImage);
    } else if (pick != newImage) {
        fs::copyFile(pick, newImage);
    }
    fs::rmFile(oldTemp);
    fs::rmFile(newTemp);
}

// The global node's "nodeLibs": one element per distinct library of the scene's nodes.
void Scene::recordNodeLibs() {
    std::vector<interfaces::ILibInfo*> libraries;
    for (Node* node : listed(nodes(String(), false))) {
        interfaces::ILibInfo* library = node->libInfo();
        if (library && std::find(libraries.begin(), libraries.end(), library) == libraries.end()) {
            libraries.push_back(library);
        }
    }
    auto* global = static_cast<Node*>(this->global(true));
    if (!global) return;
    QuietNode quiet(global);
    Input* list = inputOf(global, "nodeLibs");
    // An object array keeps its first element when cleared; it takes the first library.
    list->clearInputs();
    for (uint64 i = 0; i < libraries.size(); ++i) {
        interfaces::ILibInfo* library = libraries[i];
        auto* element =
            static_cast<Input*>(i < list->inputCount() ? list->input(i) : list->appendElement());
        if (!element) break;
        const struct {
            const char* name;
            String text;
        } fields[] = {{"name", library->name()},
                      {"author", library->author()},
                      {"description", library->description()},
                      {"url", library->url()},
                      {"id", library->id()},
                      {"file", library->file()},
                      {"hash", library->libHash()},
                      {"prefix", library->prefix()},
                      {"version", library->version()},
                      {"sdkVersion", library->sdkVersion()}};
        for (const auto& field : fields) {
            static_cast<Input*>(element->input(field.name))->setString(field.text);
        }
    }
}

}  // namespace qm::vessa_sdk::impl
