// Importing another scene file or a text fragment: it is read into a working copy of a scene
// that knows the built-in types, and its nodes are copied into this scene as one undo step.
#include "corelib/log.h"
#include "corelib/path.h"
#include "corelib/ref_counted.h"
#include "sdk/api/interfaces/i_node_iterator.h"
#include "sdk/api/scene_progress.h"
#include "sdk/files/template_scene.h"
#include "sdk/model/input.h"
#include "sdk/model/node.h"
#include "sdk/scene/clone_scope.h"
#include "sdk/scene/scene.h"

namespace qm::vessa_sdk::impl {

namespace {

// A text setting of the scene's global node; empty without one (none is made for asking).
String globalText(Scene& scene, const char* name) {
    auto* global = static_cast<Node*>(scene.findGlobal());
    String text;
    if (global && global->hasInput(name, AttrType_String)) {
        static_cast<Input*>(global->input(name))->asString(text, false, nullptr);
    }
    return text;
}

void setGlobalText(Scene& scene, const char* name, const String& text) {
    if (auto* global = static_cast<Node*>(scene.global(true))) {
        static_cast<Input*>(global->input(name))->setString(text);
    }
}

}  // namespace

interfaces::INode* Scene::import(const String& fileOrText, SceneProgress* progress,
                                 bool numberDisplayNames) {
    // The edit lock serialises the import; each copy takes the table locks itself, so the
    // handlers it notifies run with no table lock held.
    const auto edit = editLock();
    if (fileOrText.isEmpty()) return nullptr;
    const bool isFile = qm::Path::isFile(fileOrText, true);

    RefersTo<interfaces::IScene> working = cloneTemplateScene();
    auto* source = static_cast<Scene*>(working.impl());
    if (!source) return nullptr;
    const String label = String::format("Import %s.", isFile ? "file" : "fragment");
    CloneScope scope(this, label, label);
    // Only a setting the scene has goes over: a global node made for it would be imported too.
    if (const String tempDir = globalText(*this, "usdzTempDir"); !tempDir.isEmpty()) {
        setGlobalText(*source, "usdzTempDir", tempDir);
    }

    interfaces::INode* sourceRoot = nullptr;
    if (isFile) {
        sourceRoot = source->read(fileOrText, false, progress);
    } else if (!source->parse(fileOrText)) {
        return nullptr;
    } else {
        sourceRoot = source->world(false);
    }

    interfaces::INodeIterator* listed = source->nodes(String(), true);
    interfaces::INode* root = nullptr;
    if (listed) {
        const uint64 count = listed->count();
        const uint64 step = count / 100;
        if (progress) progress->onProgress("Merging nodes", step != 0 ? 0.0 : -1.0);
        static const StringVector kept{"global", "state"};
        uint64 index = 0;
        for (interfaces::INode* node = listed->first(); node; node = listed->next(), ++index) {
            if (node->isTypeOf(kept)) continue;
            if (progress && step != 0 && index % step == 0) {
                progress->onProgress("Merging nodes", double(index) / double(count));
            }
            interfaces::INode* copy = cloneNode(node, false, numberDisplayNames);
            if (node == sourceRoot) root = copy;
        }
        listed->decRef();
    }
    if (isFile && root) root->setDisplayName(qm::Path::file(fileOrText, false, true));
    return root;
}

}  // namespace qm::vessa_sdk::impl
