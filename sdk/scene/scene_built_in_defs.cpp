#include <mutex>
#include <vector>

#include "corelib/log.h"
#include "sdk/defs/built_in_defs_image.h"
#include "sdk/defs/lib_info.h"
#include "sdk/defs/lifelong_definition.h"
#include "sdk/scene/scene.h"

// The built-in definitions are made once per process, from the image of the finished set that
// the build made of the text: building hundreds of definitions with their descriptions through
// the parser costs far more than reading them back, and the text never changes.
namespace qm::vessa_sdk::impl {

namespace {

// The process's set lives in a scene of its own that nothing else reaches and that is never
// destroyed, so a scene released late in the process still finds it. It is never changed after
// it is made; scenes read it from any thread. Living as long as the process, what it shares with
// its copies is lifelong (lifelong_definition.h), and stays reachable through it.
struct BuiltInDefs {
    Scene* scene = nullptr;
    bool ok = false;
};

const BuiltInDefs& builtInDefs() {
    static const BuiltInDefs defs = [] {
        BuiltInDefs made;
        made.scene = new Scene(Scene::DefinitionStore{});
        made.scene->incRef();
        made.ok = made.scene->makeBuiltInDefs(builtInDefsImage());
        for (uint64 i = 0; i < made.scene->defCount(); ++i)
            makeLifelong(*static_cast<const Node*>(made.scene->findDef(i)));
        return made;
    }();
    return defs;
}

}  // namespace

bool Scene::makeBuiltInDefs(std::span<const unsigned char> image) {
    DisableUndoAndEvents silence(this);
    LibInfo* lib = nullptr;
    if (!generateLibInfo(String(), kBuiltInLibPath, lib)) return false;
    std::vector<Node*> made;
    String error;
    if (!readDefsImage(image, builtInDefsSource(), this, lib->module(), made, error)) {
        logError("The built-in node definitions' image cannot be read (%s); the text is parsed.",
                 error.buf());
        return parseBuiltInText(String());
    }
    std::lock_guard lock(m_defsLock);
    for (Node* definition : made) {
        m_defs.push_back(definition);
        m_defsByType.set(definition->type(), definition);
    }
    return true;
}

bool Scene::parseBuiltInText(const String& text) {
    DisableUndoAndEvents silence(this);
    LibInfo* lib = nullptr;
    if (!generateLibInfo(text, kBuiltInLibPath, lib) || !parseDefsText(text, lib)) return false;
    fillMissingIcons();
    return true;
}

// Each copy shares the descriptions, texts and layout of the process's definition, as a copy of a
// whole scene does, and has inputs and outputs of its own.
bool Scene::copyBuiltInDefs() {
    const BuiltInDefs& builtIn = builtInDefs();
    if (!builtIn.ok) return false;
    std::lock_guard lock(m_defsLock);
    for (const Node* definition : builtIn.scene->m_defs) {
        Node* copy = definition->cloneInto(this, definition->name());
        m_defs.push_back(copy);
        m_defsByType.set(copy->type(), copy);
    }
    return true;
}

}  // namespace qm::vessa_sdk::impl
