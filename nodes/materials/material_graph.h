#pragma once

#include <mutex>
#include <vector>

#include "corelib/export.h"
#include "nodes/framework/forward_inputs.h"
#include "nodes/framework/material_records.h"
#include "nodes/framework/node_info.h"
#include "sdk/api/output_handle.h"

// What the material node types share: their preparation builds, in the material's scene, a small
// graph of generated nodes named after the material, and their outNode names its top node.
namespace qm::vessa_sdk::nodes {

// The generated nodes of one preparation: the top node, whose name outNode gives, and the nodes
// to prepare afterwards in their order (empty handles are skipped).
struct MaterialGraph {
    Node top;
    std::vector<Node> prepared;
};

// The node the generated name of `suffix` finds, whatever its type, else a new node of `type`.
inline Node generatedNode(const Node& material, const Scene& scene, const char* suffix,
                          const char* type) {
    return findOrCreateNode(scene, material.id() + suffix, type);
}

// An input of a generated node (or a member of an object input), or an empty handle when it
// lacks it: a user node holding a generated name may be of any type, and wiring it must neither
// log nor add inputs to it.
template <class Container>
Input inputOf(const Container& container, const char* name) {
    return container.hasInput(name) ? container.input(name) : Input();
}

// Connects `input` to `node`'s output `output`; an absent node disconnects it.
inline void connectTo(Input input, const Node& node, const char* output) {
    input.connect(node ? node.findOutput(output) : Output());
}

// Gives `target` the value `source` holds (not evaluated) and the connection of `source`.
inline void setAndConnect(Input target, const Input& source) {
    target.set(source);
    target.connect(source.output());
}

// Mirrors `source` (value and connection), then writes `value` to `target`; a connection
// stays, so the value is in force only while `source` is unconnected.
inline void forwardWithValue(Input target, const Input& source, double value) {
    forwardInput(target, source);
    target.setReal(value);
}

// `node`'s output `name`, for a value read at preparation. The node is prepared first: one just
// created or changed has not read its inputs yet and would answer a stale value.
inline Output preparedOutput(Node node, const char* name) {
    node.nodePrep();
    return node.findOutput(name);
}

// Prep of a material type: the binding checks of its record, then `build` (material, scene) ->
// MaterialGraph; the top node's name is published and the graph's nodes are prepared. The whole
// run holds the record's prepLock: the generated nodes are shared by every thread preparing the
// material. Without `clearName` the previous top node's name stays readable during the build.
template <class Record, class Build>
bool prepareMaterial(const interfaces::INode* node, void* data, Build build,
                     bool clearName = true) {
    if (!node || !data) return getNodeInfo<Record>(node, data);
    auto& record = *static_cast<Record*>(data);
    std::lock_guard hold(record.outNodeName.prepLock());
    if (!getNodeInfo<Record>(node, data)) return false;
    try {
        if (clearName) record.outNodeName.set(String());
        const Node material(const_cast<interfaces::INode*>(node));
        const MaterialGraph graph = build(material, material.scene(true));
        record.outNodeName.set(graph.top.id());
        for (Node each : graph.prepared) each.nodePrep();
        return true;
    } catch (...) {
        return outOfMemory("nodePrep", node);
    }
}

// Eval of every material record: outNode gives the top node's name, copied under its lock. Any
// other output, or none, gives false.
template <class Record>
bool evaluateOutNode(EvalCtx* ctx, void* out) {
    const Record* record = evalRecord<Record>(ctx);
    if (!record || !out || !record->outNode.output || ctx->output() != record->outNode.output)
        return false;
    *static_cast<String*>(out) = record->outNodeName.get();
    return true;
}

}  // namespace qm::vessa_sdk::nodes

// Exports <type>Init, made by `init`, and <type>Prep of a material type on `Record`, whose graph
// `build` makes.
#define VESSA_MATERIAL_INIT_PREP(type, Record, init, build)                                 \
    QM_C_API bool type##Init(const ::qm::vessa_sdk::interfaces::INode* node, void** slot) { \
        return init(node, slot);                                                            \
    }                                                                                       \
    QM_C_API bool type##Prep(const ::qm::vessa_sdk::interfaces::INode* node, void* data) {  \
        return ::qm::vessa_sdk::nodes::prepareMaterial<Record>(node, data, build);          \
    }

// Exports all four entry points of a material type with a record of its own.
#define VESSA_MATERIAL_ENTRY_POINTS(type, Record, build)                                        \
    VESSA_MATERIAL_INIT_PREP(type, Record, ::qm::vessa_sdk::nodes::initNodeInfo<Record>, build) \
    QM_C_API bool type##Eval(::qm::vessa_sdk::EvalCtx* ctx, void* out) {                        \
        return ::qm::vessa_sdk::nodes::evaluateOutNode<Record>(ctx, out);                       \
    }                                                                                           \
    QM_C_API bool type##Free(const ::qm::vessa_sdk::interfaces::INode* node, void** slot) {     \
        return ::qm::vessa_sdk::nodes::freeNodeInfo<Record>(node, slot);                        \
    }
