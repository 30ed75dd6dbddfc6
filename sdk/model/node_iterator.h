#pragma once

#include "corelib/ds_vector.h"
#include "corelib/ref_counted.h"
#include "corelib/string.h"
#include "corelib/string_vector.h"
#include "corelib/types.h"
#include "sdk/api/interfaces/i_node_iterator.h"
#include "sdk/model/input.h"
#include "sdk/model/input_walk.h"
#include "sdk/model/node.h"
#include "sdk/model/output.h"

namespace qm::vessa_sdk::impl {

// Calls `reached` with every node `input` refers to, in walk order: the node a Node input holds,
// then (depth first) what its elements or members refer to, then the node of the output it is
// connected to. Stored node values are read as they are, without following connections.
template <class Reached>
void forEachNodeReferencedBy(Input* input, Reached&& reached) {
    walkInputTree(
        input,
        [&](Input* entered) {
            interfaces::INode* node = nullptr;
            if (entered->type() == AttrType_Node && entered->value()->getNode(node) && node)
                reached(node);
            return InputWalk::Descend;
        },
        [&](Input* left) {
            if (Output* output = left->connectedOutput())
                if (interfaces::INode* node = output->node()) reached(node);
        });
}

// Calls `reached` with every node the inputs of `node` refer to, in walk order; nothing for a
// node that is no impl::Node. Entries shared with other nodes are passed over: only an input
// that links to nothing is shared (Input::shareable), and a cycle test walks every node it
// reaches, most of whose inputs are shared.
template <class Reached>
void forEachNodeReferencedFrom(interfaces::INode* node, Reached&& reached) {
    auto* container = dynamic_cast<Node*>(node);
    if (!container) return;
    for (uint64 i = 0; i < container->inputCount(); ++i) {
        Input* entry = container->storedInput(i);
        if (entry && entry->ownerNode() == container) forEachNodeReferencedBy(entry, reached);
    }
}

// `nodes` with every node placed after the nodes it depends on (through node values, elements
// and connections, found by walking from the listed nodes), ties kept in the order the nodes were
// first reached. A dependency cycle is logged and leaves `nodes` in its own order. A non-empty
// `types` keeps only the nodes of those types, and only those start the walk.
NodeList dependencyOrder(const NodeList& nodes, const StringVector& types);

// A snapshot of a node list that keeps every listed node alive (one reference each). Made with
// one reference, owned by the caller.
class NodeIterator : public RefCounted, public interfaces::INodeIterator {
public:
    // The definitions of one category of the category table, sorted by name, or in dependency
    // order with `ordered`. A name outside the table ("misc.") gives the definitions of no
    // category; an empty name all of them.
    static NodeIterator* byCategory(const NodeList& definitions, const String& category,
                                    bool ordered);
    // `nodes` as given, or in dependency order with `ordered`; the nodes they depend on are
    // listed too only with `includeDependencies`.
    static NodeIterator* overList(const NodeList& nodes, bool ordered, bool includeDependencies);
    // The scene's nodes of the given types (all for an empty list), in scene order or in
    // dependency order.
    static NodeIterator* ofTypes(const NodeList& sceneNodes, const StringVector& types,
                                 bool ordered);

    NodeIterator(const NodeIterator&) = delete;
    NodeIterator& operator=(const NodeIterator&) = delete;

    void incRef() override { RefCounted::incRef(); }
    void decRef() override { RefCounted::decRef(); }

    uint64 count() const override { return m_nodes.size(); }
    bool contains(interfaces::INode* node) const override;
    interfaces::INode* first() override;
    interfaces::INode* next() override;

private:
    explicit NodeIterator(NodeList nodes);
    ~NodeIterator() override;

    NodeList m_nodes;  // one reference each
    int64 m_position = -1;
};

}  // namespace qm::vessa_sdk::impl
