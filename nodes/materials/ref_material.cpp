// Reference material: a material node named by the node, or the first material of a scene file
// copied, with what it depends on, into the node's own scene.
#include <vector>

#include "corelib/log.h"
#include "corelib/path.h"
#include "nodes/framework/record_entry_points.h"
#include "nodes/materials/material_graph.h"
#include "sdk/files/template_scene.h"

namespace qm::vessa_sdk::nodes {
namespace {

// What this thread is preparing through references: reference nodes and the files they read.
// A material reached twice in one chain would prepare itself without end.
struct ChainLink {
    const void* node;
    String file;
    String label;
};
thread_local std::vector<ChainLink> t_chain;

// A link of the chain while it is in force; `repeated` when the chain already held it.
class ChainScope {
public:
    ChainScope(const void* node, const String& file, const String& label) {
        for (const ChainLink& link : t_chain)
            if ((node && link.node == node) || (!file.isEmpty() && link.file == file))
                repeated = true;
        t_chain.push_back({node, file, label});
        if (!repeated) return;
        String text;
        for (const ChainLink& link : t_chain)
            text = text.isEmpty() ? link.label : text + " -> " + link.label;
        logError("Reference material cycle: %s", text.buf());
    }
    ~ChainScope() { t_chain.pop_back(); }
    ChainScope(const ChainScope&) = delete;
    ChainScope& operator=(const ChainScope&) = delete;

    bool repeated = false;
};

// The first "blendMaterial" of a scene, else its first material; empty when it has neither.
Node chosenMaterial(Scene& scene) {
    for (const char* type : {"blendMaterial", "material"}) {
        NodeVector found = scene.nodes(type, false);
        if (found.size() > 0) return found.front();
    }
    return Node();
}

// The copy of the file's material in `own`: the one a Prep made before when the file is
// unchanged and the copy still there, else a new one (none when the file has no material).
Node fileMaterial(RefMaterialInfo& record, Scene own, const qm::Path& path) {
    const String canonical = path.canonical();
    const uint64 mtime = path.mtime();
    if (record.path == canonical && record.mtime == mtime && !record.copyName.isEmpty())
        if (Node kept = own.findNode(record.copyName)) return kept;
    record.scene = Scene(impl::cloneTemplateScene().impl());
    record.scene.read(canonical, false, nullptr);
    const Node chosen = chosenMaterial(record.scene);
    if (!chosen) return Node();
    const Node copy = own.cloneNode(chosen, true, true);
    record.path = canonical;
    record.mtime = mtime;
    record.copyName = copy ? copy.id() : String();
    return copy;
}

// Prepares `top` and then its dependencies.
void prepareWithDependencies(Node top) {
    top.nodePrep();
    for (Node each : top.dependencies(true, false)) each.nodePrep();
}

// The referenced material, prepared here rather than after the build: the chain must still hold
// this node and its file while what they lead to is prepared.
MaterialGraph buildRefMaterial(RefMaterialInfo& record, const Node& ref) {
    Scene own = ref.scene(false);
    MaterialGraph graph;
    const ChainScope self(ref.impl(), String(), ref.id());
    if (!self.repeated) {
        Node referenced = record.node.constant ? Node(record.node.value) : Node();
        if (!record.node.constant) {
            const Node read = ref.input("node").asNode(true);
            referenced = read ? read : Node(record.node.value);
        }
        if (referenced) {
            graph.top = referenced;
            referenced.nodePrep();
        } else {
            const qm::Path path(ref.asPath(), true);
            if (path.isFile()) {
                const ChainScope file(nullptr, path.canonical(), path.canonical());
                if (!file.repeated) graph.top = fileMaterial(record, own, path);
                if (graph.top) prepareWithDependencies(graph.top);
            }
        }
    }
    if (!graph.top) graph.top = own.defaultMaterial();
    return graph;
}

bool evaluateRefMaterial(const RefMaterialInfo& record, EvalCtx& ctx, const OutputInfo* output,
                         void* out) {
    if (!output) return false;
    if (output == &record.outNode) return answer(out, record.outNodeName.get());
    return evaluatePath(record.paths, ctx, output, out);
}

}  // namespace
}  // namespace qm::vessa_sdk::nodes

namespace nodes = qm::vessa_sdk::nodes;
using qm::vessa_sdk::EvalCtx;
using qm::vessa_sdk::interfaces::INode;

QM_C_API bool refMaterialInit(const INode* node, void** slot) {
    return nodes::initNodeInfo<nodes::RefMaterialInfo>(node, slot);
}

QM_C_API bool refMaterialPrep(const INode* node, void* data) {
    auto* record = static_cast<nodes::RefMaterialInfo*>(data);
    return nodes::prepareMaterial<nodes::RefMaterialInfo>(
        node, data, [record](const qm::vessa_sdk::Node& ref, const qm::vessa_sdk::Scene&) {
            return nodes::buildRefMaterial(*record, ref);
        });
}

QM_C_API bool refMaterialEval(EvalCtx* ctx, void* out) {
    const nodes::RefMaterialInfo* record = nodes::evalRecord<nodes::RefMaterialInfo>(ctx);
    if (!record || !out) return false;
    return nodes::evaluateRefMaterial(*record, *ctx, nodes::evaluatedOutput(*record, *ctx), out);
}

QM_C_API bool refMaterialFree(const INode* node, void** slot) {
    return nodes::freeNodeInfo<nodes::RefMaterialInfo>(node, slot);
}
