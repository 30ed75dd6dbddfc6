// The reference node: a transform that holds the contents of another scene file, read when it
// is prepared and read again only when that file, a file read for it, or its children change.
#include "corelib/log.h"
#include "corelib/log_progress.h"
#include "corelib/path.h"
#include "nodes/framework/record_entry_points.h"
#include "nodes/framework/utility_records.h"
#include "nodes/reference/reference_read.h"
#include "sdk/api/interfaces/i_node_iterator.h"
#include "sdk/files/template_scene.h"
#include "sdk/model/input.h"
#include "sdk/scene/scene.h"

namespace qm::vessa_sdk::nodes {

namespace {

// The scene the node's file is read into. A node given no reference scene gets one of its own:
// reading clears that scene, and the document holding the node must never be cleared.
interfaces::IScene* referenceScene(ReferenceInfo& record, impl::Node& node) {
    if (node.scene(true) != node.scene(false)) return node.scene(true);
    if (!record.ownScene) record.ownScene = impl::cloneTemplateScene();
    node.setHostScene(static_cast<impl::Scene*>(record.ownScene.impl()));
    return record.ownScene.impl();
}

// The stamp of the file last read, as the file is now; empty when none was read.
ReferenceFileStamp previousStamp(impl::Node& node) {
    if (!node.hasInput("_path", AttrType_Null)) return ReferenceFileStamp();
    String path;
    node.input("_path")->asString(path, false, nullptr);
    return ReferenceFileStamp(Path(path, true));
}

uint64 storedHash(impl::Node& node) {
    uint64 hash = ~uint64(0);
    if (node.hasInput("_hash", AttrType_UInt)) node.input("_hash")->asUInt(hash, false, nullptr);
    return hash;
}

bool changedSince(const ReferenceFileStamp& previous, const ReferenceFileStamp& current,
                  const ds::Vector<ReferenceFileStamp>& stamps) {
    if (previous.isFile != current.isFile || previous.modified != current.modified ||
        previous.path != current.path)
        return true;
    for (const ReferenceFileStamp& stamp : stamps) {
        if (ReferenceFileStamp(Path(stamp.path, true)).modified != stamp.modified) return true;
    }
    return false;
}

void removeChildren(interfaces::IScene& scene, impl::Node& node) {
    StringVector names;
    Taken<interfaces::INodeIterator> children(node.children(0));
    if (children) {
        for (interfaces::INode* child = children->first(); child; child = children->next())
            names.push_back(child->name());
    }
    if (!names.empty()) scene.removeNodes(names);
}

// Marks every node of the scene dirty and prepares all but the references, already read.
void prepareReadNodes(interfaces::IScene& scene, const ReferenceFileStamp& stamp) {
    Taken<interfaces::INodeIterator> all(scene.nodes(String(), false));
    if (!all) return;
    LogProgress progress(String::format("Prepare %s", stamp.name.buf()), all->count(), 0, false);
    int64 index = 0;
    for (interfaces::INode* each = all->first(); each; each = all->next()) {
        progress.step(index++);
        each->setDirty(true);
        if (!each->isTypeOf("reference")) each->nodePrep();
    }
    progress.end();
}

bool prepareReference(ReferenceInfo& record, impl::Node& node) {
    interfaces::IScene* scene = referenceScene(record, node);
    if (!scene) return true;
    const ReferenceFileStamp current(Path(node.asPath(), true));
    ReferenceFileStamp previous = previousStamp(node);
    const uint64 hash = childrenHash(node);
    if (current.path != previous.path || hash != storedHash(node)) {
        record.stamps.clear();
        previous = ReferenceFileStamp();
    }

    logProgressBegin(String::format("Prepare reference: %s", node.displayName().buf()));
    if (current.isFile) {
        if (changedSince(previous, current, record.stamps)) {
            removeChildren(*scene, node);
            record.stamps.clear();
            readReference(node, node, current, ReferenceChain(), record.stamps);
            stampReferenceNode(node, current, childrenHash(node));
            prepareReadNodes(*scene, current);
        }
    } else {
        if (!current.path.isEmpty())
            logWarning("Failed to find file for %s: %s", node.id().buf(), current.path.buf());
        removeChildren(*scene, node);
        // What was read for the node goes with the file.
        if (record.ownScene) scene->clearNodes(false, StringVector());
        record.stamps.clear();
        for (const char* name : {"_path", "_mtime", "_hash"}) {
            if (node.hasInput(name, AttrType_Null)) node.removeInput(name);
        }
    }
    logProgressEnd();
    return true;
}

impl::Node* modelNode(const interfaces::INode* node) {
    return const_cast<impl::Node*>(dynamic_cast<const impl::Node*>(node));
}

}  // namespace

bool prepareState(ReferenceInfo& record, const interfaces::INode& node) {
    impl::Node* model = modelNode(&node);
    if (!model) {
        logError("nodePrep() failed: reference node outside a scene document.");
        return false;
    }
    try {
        return prepareReference(record, *model);
    } catch (...) {
        return outOfMemory("nodePrep", &node);
    }
}

}  // namespace qm::vessa_sdk::nodes

using qm::vessa_sdk::interfaces::INode;
using qm::vessa_sdk::nodes::ReferenceInfo;

QM_C_API bool referenceInit(const INode* node, void** slot) {
    return qm::vessa_sdk::nodes::initRecord<ReferenceInfo>(node, slot);
}

QM_C_API bool referencePrep(const INode* node, void* data) {
    return qm::vessa_sdk::nodes::prepRecord<ReferenceInfo>(node, data);
}

// The node lets go of the scene its record kept for it before the record goes.
QM_C_API bool referenceFree(const INode* node, void** slot) {
    if (slot && *slot) {
        auto* record = static_cast<ReferenceInfo*>(*slot);
        auto* model = qm::vessa_sdk::nodes::modelNode(node);
        if (record->ownScene && model && model->scene(true) == record->ownScene.impl())
            model->setHostScene(nullptr);
    }
    return qm::vessa_sdk::nodes::freeNodeInfo<ReferenceInfo>(node, slot);
}
