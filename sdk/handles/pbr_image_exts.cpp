#include "sdk/handles/pbr_image_exts.h"

#include <mutex>

#include "corelib/log.h"
#include "sdk/api/input_handle.h"
#include "sdk/api/node_handle.h"
#include "sdk/api/scene_handle.h"
#include "sdk/defs/static_tables.h"
#include "sdk/scene/scene.h"

namespace qm::vessa_sdk::impl {

namespace {

std::once_flag filled;
// Set while this thread fills the list: a set that the fill itself makes must not wait for it.
thread_local bool filling = false;

// The values of a temporary "pbr" node's "ext" enum, without the archive and wildcard choices.
// Only the built-in definitions are loaded: they define "pbr", and no node library's code needs
// to run for a list of extensions.
void fillImageExts() {
    struct FillingScope {
        FillingScope() { filling = true; }
        ~FillingScope() { filling = false; }
    } scope;
    vessa_sdk::Scene scene(impl_createScene());
    scene.loadDefs("load-core-nodes-only");
    const vessa_sdk::Node node = scene.createNode("pbr", String(), String());
    for (const vessa_sdk::EnumItem& item : node.input("ext").enumItems())
        pbrImageExts.push_back(item.strValue());
    pbrImageExts.erase(".zip");
    pbrImageExts.erase("*");
    if (pbrImageExts.empty())
        logError("The \"pbr\" node offers no image extensions; texture sets find no files.");
}

}  // namespace

StringVector imageExtsForNewSet() {
    if (filling) return StringVector();
    std::call_once(filled, fillImageExts);
    return pbrImageExts.dup();
}

}  // namespace qm::vessa_sdk::impl
