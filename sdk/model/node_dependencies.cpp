#include "corelib/hash_map.h"
#include "sdk/model/input.h"
#include "sdk/model/node.h"
#include "sdk/model/node_iterator.h"
#include "sdk/model/output.h"

// The nodes a node depends on: a depth-first walk through node values, elements and members,
// and connections, each node once, which the dependency query and the deep dirty test share.
namespace qm::vessa_sdk::impl {

namespace {

// Appends every node reached to the list once, in order of discovery. The set mirrors the list,
// so that a walk over a large scene stays linear.
class NodeCollector {
public:
    NodeCollector(NodeList& list, bool downstream) : m_list(list), m_downstream(downstream) {
        for (interfaces::INode* node : m_list) m_listed.set(node, true);
    }

    void collect(interfaces::INode* node) {
        if (!node || m_listed.find(node)) return;
        m_list.push_back(node);
        m_listed.set(node, true);
        auto* impl = dynamic_cast<Node*>(node);
        if (!impl) return;
        for (uint64 i = 0; i < impl->inputCount(); ++i)
            forEachNodeReferencedBy(impl->inputByIndex(i),
                                    [this](interfaces::INode* reached) { collect(reached); });
        if (!m_downstream) return;
        for (uint64 i = 0; i < impl->outputCount(); ++i) {
            const Output* output = impl->outputByIndex(i);
            for (uint64 j = 0; j < output->inputCount(); ++j)
                collect(static_cast<Input*>(output->input(j))->node());
        }
    }

private:
    NodeList& m_list;
    bool m_downstream;
    ds::HashMap<interfaces::INode*, bool> m_listed;
};

}  // namespace

void Node::collectNodes(interfaces::INode* node, NodeList& list, bool downstream) {
    NodeCollector(list, downstream).collect(node);
}

interfaces::INodeIterator* Node::dependencies(bool ordered, bool downstream) {
    NodeList nodes;
    collectNodes(this, nodes, downstream);
    nodes.erase(static_cast<interfaces::INode*>(this));
    return NodeIterator::overList(nodes, ordered, true);
}

}  // namespace qm::vessa_sdk::impl
