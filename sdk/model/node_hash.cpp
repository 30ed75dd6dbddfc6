#include "sdk/model/node_hash.h"

#include <unordered_map>
#include <unordered_set>

#include "corelib/ds_vector.h"
#include "sdk/model/input.h"
#include "sdk/model/input_walk.h"
#include "sdk/model/node.h"
#include "sdk/model/output.h"
#include "sdk/values/value.h"

// The hashes of nodes, inputs and outputs. A node's hash folds in the hashes of the nodes its
// values and connections refer to. Node values and connections may form a cycle (scene files can
// assign any node to a Node input): a node met again while its own hash is open contributes 0.
namespace qm::vessa_sdk::impl {

// One hash computation under one list of exclusions, over an explicit stack of nodes.
class HashWalk {
public:
    explicit HashWalk(const StringVector& excludedTypes)
        : m_excluded(excludedTypes), m_nameExcluded(excludedName("name")) {}

    bool excludes(const StringVector& excludedTypes) const {
        if (&excludedTypes == &m_excluded) return true;
        if (excludedTypes.size() != m_excluded.size()) return false;
        for (uint64 i = 0; i < m_excluded.size(); ++i)
            if (excludedTypes[i] != m_excluded[i]) return false;
        return true;
    }

    uint64 ofInput(const Input* input) {
        const Node* owner = input->ownerNode();
        return inputHash(input, owner && owner->isTypeOf("material"),
                         [this](const interfaces::INode* node) { return ofNode(node); });
    }

    uint64 ofOutput(const Output* output) {
        return outputHash(output, [this](const interfaces::INode* node) { return ofNode(node); });
    }

    // Each node's own part is folded twice: once to list the nodes it needs, and once, when their
    // hashes are known, with those hashes in the same order.
    uint64 ofNode(const interfaces::INode* root) {
        uint64 value = 0;
        bool cut = false;
        if (settled(root, value, cut)) return value;
        ds::Vector<Frame> stack;
        stack.push_back(open(static_cast<const Node*>(root)));
        for (;;) {
            Frame& top = stack.back();
            if (top.results.size() < top.needed.size()) {
                const interfaces::INode* next = top.needed[top.results.size()];
                bool nextCut = false;
                if (settled(next, value, nextCut)) {
                    top.results.push_back(value);
                    top.cut = top.cut || nextCut;
                } else {
                    stack.push_back(open(static_cast<const Node*>(next)));
                }
                continue;
            }
            uint64 used = 0;
            const uint64 h =
                nodeHash(*top.node, [&](const interfaces::INode*) { return top.results[used++]; });
            const bool topCut = top.cut;
            m_open.erase(top.node);
            // A hash that met no open node is the same wherever the node is met again.
            if (!topCut) m_known.emplace(top.node, h);
            stack.pop_back();
            if (stack.empty()) return h;
            stack.back().results.push_back(h);
            stack.back().cut = stack.back().cut || topCut;
        }
    }

private:
    struct Frame {
        const Node* node;
        ds::Vector<const interfaces::INode*> needed;
        ds::Vector<uint64> results;
        bool cut = false;
    };

    Frame open(const Node* node) {
        m_open.insert(node);
        Frame frame{node, {}, {}, false};
        nodeHash(*node, [&](const interfaces::INode* needed) {
            frame.needed.push_back(needed);
            return uint64{0};
        });
        return frame;
    }

    // The hash of a node known without walking it; `cut` when it is open further up.
    bool settled(const interfaces::INode* node, uint64& value, bool& cut) const {
        const auto* impl = dynamic_cast<const Node*>(node);
        value = 0;
        if (!impl) {
            value = node->hash(m_excluded);
            return true;
        }
        if (impl->isTypeOf(m_excluded)) return true;
        if (m_open.count(impl)) {
            cut = true;
            return true;
        }
        const auto known = m_known.find(impl);
        if (known == m_known.end()) return false;
        value = known->second;
        return true;
    }

    // `hashOf(node)` gives the hash of each node referred to.
    template <class HashOf>
    uint64 nodeHash(const Node& node, HashOf&& hashOf) const {
        uint64 h = m_nameExcluded ? node.type().hash() : node.name().hash();
        const bool pathNode = node.isTypeOf("path");
        // Asked of the node hashed: a shared input belongs to no node.
        const bool material = node.isTypeOf("material");
        for (uint64 i = 0; i < node.inputCount(); ++i) {
            const Input* input = node.storedInput(i);
            if (pathNode && input->name() == "dir") continue;
            const uint64 d = inputHash(input, material, hashOf);
            if (d != 0) h = hashCombine(h, d);
        }
        return h;
    }

    // An input's name, value and connection; an element's hash folds into its container's value.
    template <class HashOf>
    uint64 inputHash(const Input* root, bool material, HashOf&& hashOf) const {
        struct Partial {
            uint64 value;
            bool passed;
        };
        ds::Vector<Partial> partials;
        uint64 result = 0;
        walkInputTree(
            const_cast<Input*>(root),
            [&](Input* input) {
                if (passedOver(*input, material)) {
                    partials.push_back(Partial{0, true});
                    return InputWalk::Skip;
                }
                partials.push_back(Partial{valueHash(*input, hashOf), false});
                return InputWalk::Descend;
            },
            [&](Input* input) {
                const Partial done = partials.back();
                partials.pop_back();
                uint64 h = 0;
                if (!done.passed) {
                    h = input->name().hash();
                    if (done.value != 0) h = hashCombine(h, done.value);
                    if (const Output* output = input->connectedOutput()) {
                        const uint64 o = outputHash(output, hashOf);
                        if (o != 0) h = hashCombine(h, o);
                    }
                }
                if (partials.empty())
                    result = h;
                else if (h != 0)
                    partials.back().value = hashCombine(partials.back().value, h);
            });
        return result;
    }

    template <class HashOf>
    uint64 outputHash(const Output* output, HashOf&& hashOf) const {
        if (excludedName(output->name())) return 0;
        uint64 h = output->name().hash();
        if (const Node* node = output->ownerNode()) {
            const uint64 v = hashOf(node);
            if (v != 0) h = hashCombine(h, v);
        }
        return h;
    }

    // The value's own part; for Array and Object only the kind, the elements come later.
    template <class HashOf>
    uint64 valueHash(const Input& input, HashOf&& hashOf) const {
        const AttrType kind = input.type();
        if (kind != AttrType_Node && kind != AttrType_Array && kind != AttrType_Object)
            return input.value()->hash(m_excluded);
        uint64 h = Value(kind).hash(m_excluded);
        interfaces::INode* target = nullptr;
        if (kind == AttrType_Node && input.value()->getNode(target) && target)
            h = hashCombine(h, m_excluded.empty() ? target->id().hash() : hashOf(target));
        return h;
    }

    // Excluded names, meta and underscore inputs, and a material's preview settings.
    bool passedOver(const Input& input, bool material) const {
        const String name = input.name();
        if (excludedName(name) || input.isMeta() || name.buf()[0] == '_') return true;
        const Input* parent = input.parentInput();
        return material && parent && parent->name() == "preview";
    }

    // Compared byte by byte ignoring case, names of another length never match: most inputs
    // are passed over by their length alone.
    bool excludedName(const String& name) const {
        const uint64 length = name.len();
        for (const String& excluded : m_excluded)
            if (excluded.len() == length && excluded.compareNoCase(name) == 0) return true;
        return false;
    }

    const StringVector m_excluded;
    const bool m_nameExcluded;  // node names give way to their types
    std::unordered_set<const Node*> m_open;
    std::unordered_map<const Node*, uint64> m_known;
};

namespace {

thread_local HashWalk* t_openWalk = nullptr;

// The walk open on this thread when it has these exclusions, else `fresh`.
HashWalk& walkFor(const StringVector& excludedTypes, HashWalk& fresh) {
    return t_openWalk && t_openWalk->excludes(excludedTypes) ? *t_openWalk : fresh;
}

}  // namespace

HashScope::HashScope(const StringVector& excludedTypes)
    : m_walk(std::make_unique<HashWalk>(excludedTypes)), m_outer(t_openWalk) {
    t_openWalk = m_walk.get();
}

HashScope::~HashScope() {
    t_openWalk = m_outer;
}

uint64 Node::hash(const StringVector& excludedTypes) const {
    HashWalk fresh(excludedTypes);
    return walkFor(excludedTypes, fresh).ofNode(this);
}

uint64 Input::hash(const StringVector& excludedTypes) const {
    HashWalk fresh(excludedTypes);
    return walkFor(excludedTypes, fresh).ofInput(this);
}

uint64 Output::hash(const StringVector& seen) const {
    HashWalk fresh(seen);
    return walkFor(seen, fresh).ofOutput(this);
}

}  // namespace qm::vessa_sdk::impl
