// Scenes for the fuzz targets of the scene readers: made once per run with the built-in node
// types (reading those definitions again for every input would leave little time for the
// reader), and emptied after every input.
#pragma once

#include <initializer_list>

#include "corelib/string.h"
#include "corelib/string_vector.h"
#include "fuzz/fuzz_support.h"
#include "sdk/defs/core_defs_text.h"
#include "sdk/defs/lib_info.h"
#include "sdk/defs/vnf_parser.h"
#include "sdk/model/node.h"
#include "sdk/scene/scene.h"

namespace vessa_fuzz {

// A new scene that knows the built-in node types, kept for the whole run.
inline qm::vessa_sdk::impl::Scene* newSceneWithBuiltInTypes() {
    auto* scene = static_cast<qm::vessa_sdk::impl::Scene*>(impl_createScene());
    scene->incRef();
    check(qm::vessa_sdk::impl::parseVnf(scene, qm::vessa_sdk::impl::coreDefsText(), nullptr));
    return scene;
}

// A new scene whose built-in types are bound to the library's own entry points, as a host's are,
// so that preparing a node runs its code; kept for the whole run.
inline qm::vessa_sdk::impl::Scene* newSceneWithBoundTypes() {
    namespace impl = qm::vessa_sdk::impl;
    auto* library = new impl::LibInfo;
    check(library->load(impl::kBuiltInLibPath, impl::coreDefsText()));
    auto* scene = static_cast<impl::Scene*>(impl_createScene());
    scene->incRef();
    check(impl::parseVnf(scene, qm::String(), library));
    scene->bindUnboundDefs(library);
    return scene;
}

// The run's scene whose built-in types are bound to the library's code, made on first use.
inline qm::vessa_sdk::impl::Scene& boundRunScene() {
    static qm::vessa_sdk::impl::Scene* made = newSceneWithBoundTypes();
    return *made;
}

// The run's scene number `which` (0, 1, ...): made on first use, kept for the whole run.
template <int which>
qm::vessa_sdk::impl::Scene& runScene() {
    static qm::vessa_sdk::impl::Scene* made = newSceneWithBuiltInTypes();
    return *made;
}

// Lets go of every node an input made and of the comments its header added.
inline void emptyScene(qm::vessa_sdk::impl::Scene& scene) {
    scene.clearNodes(false, qm::StringVector());
    scene.clearFileComments();
    check(scene.nodeCount() == 0);
}

// The nodes alive besides the scenes' definitions: a text may define types, which stay with the
// scene, but every other node it made must be gone once the scene is emptied.
inline qm::int64 nodesBesideDefinitions(std::initializer_list<qm::vessa_sdk::impl::Scene*> scenes) {
    qm::int64 count = impl_nodeInstanceCount();
    for (auto* scene : scenes) count -= qm::int64(scene->defCount());
    return count;
}

}  // namespace vessa_fuzz
