#include "corelib/log.h"
#include "corelib/path.h"
#include "corelib/resolve_path.h"
#include "sdk/model/handle_conversions.h"
#include "sdk/api/interfaces/i_attr_info.h"
#include "sdk/api/interfaces/i_enum_item.h"
#include "sdk/api/interfaces/i_node_iterator.h"
#include "sdk/scene/scene.h"
#include "sdk/scene/scene_text_reads.h"

// Finding the files that path nodes name, also after the stored path went stale: beside the
// scene file, in its "res" folder, or under another extension the node offers.
namespace qm::vessa_sdk::impl {

namespace {

using Iterator = RefersTo<interfaces::INodeIterator>;

// The extensions the node's "ext" input offers, in item order (".png", ".jpg", ..., "*").
StringVector offeredExtensions(interfaces::INode* node) {
    StringVector extensions;
    Input* ext = well_known::inputOf(node, String("ext"));
    interfaces::IAttrInfo* info = ext ? ext->attrInfo() : nullptr;
    for (uint64 i = 0; info && i < info->enumItemCount(); ++i) {
        const String value = info->enumItem(i)->strValue();
        if (!value.isEmpty()) extensions.push_back(value);
    }
    return extensions;
}

}  // namespace

String Scene::resolveInputPath(interfaces::INode* node, bool rewrite) {
    if (!node || !node->isPath()) return String();
    const String path = node->asPath();
    if (path.isEmpty() || textOf(node, "file", true).isEmpty()) return String();
    if (qm::Path::isFile(path, true)) return qm::Path::canonical(path);

    // An unsaved scene has no folder of its own to look in.
    StringVector folders;
    const String sceneDir = qm::Path::dir(applyMacros(m_location), false);
    if (!sceneDir.isEmpty()) {
        folders.push_back(sceneDir);
        folders.push_back(qm::Path::join(sceneDir, "res"));
    }
    const String found = fs::resolvePath(path, folders, offeredExtensions(node));
    if (found.isEmpty() || !qm::Path::isFile(found, true)) return String();
    if (rewrite)
        node->setPath(qm::Path::dir(found, true), qm::Path::file(found, false, false),
                      qm::Path::ext(found, true));
    return qm::Path::canonical(found);
}

bool Scene::resolveInputPaths(bool rewrite) {
    bool minimal = false;
    if (Input* input = well_known::inputOf(findGlobal(), String("writeMinimalVsz")))
        input->asBool(minimal, false, nullptr);
    const StringVector types{String("inputPath")};
    Iterator nodes = adopt<Iterator>(minimal && findState() ? stateDependencies(types, false)
                                                            : this->nodes(types, false));
    // Every node is tried before any is reported, so one failure never hides another's result.
    StringVector missing;
    for (interfaces::INode* node = nodes ? nodes->first() : nullptr; node; node = nodes->next()) {
        if (node->asPath().isEmpty() || textOf(node, "file", true).isEmpty()) continue;
        const String found = resolveInputPath(node, rewrite);
        if (qm::Path::isFile(found, true)) continue;
        missing.push_back(String::format("Path not found for %s: '%s'", node->name().buf(),
                                         (found.isEmpty() ? node->asPath() : found).buf()));
    }
    for (const String& message : missing) logError("%s", message.buf());
    return missing.empty();
}

}  // namespace qm::vessa_sdk::impl
