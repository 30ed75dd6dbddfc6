#include "sdk/model/node_iterator.h"

#include <algorithm>
#include <array>

#include "corelib/hash_map.h"
#include "corelib/log.h"
#include "sdk/model/node.h"

namespace qm::vessa_sdk::impl {

namespace {

// ---- The category table ----

struct Category {
    String name;
    StringVector bases;
};

// The categories of node definitions in the order a definition is placed: the first whose base
// types it matches.
const std::array<Category, 9>& categories() {
    static const std::array<Category, 9> table{{
        {"environment", {"environment", "location", "dateTime", "groundPlane"}},
        {"camera", {"camera", "lens", "region", "sensor", "lensFilter", "tonemapping"}},
        {"light", {"light"}},
        {"geometry", {"xform", "geometry", "renderFlags", "modifier"}},
        {"material",
         {"material", "layer", "thinFilm", "scattering", "filterCaustics", "emitterProjector",
          "spectrum", "bevel"}},
        {"texture", {"texture"}},
        {"maths", {"maths", "texform"}},
        {"path", {"path", "dir"}},
        {"pass", {"renderPass"}},
    }};
    return table;
}

// The table position of the category, or -1 for a name outside it.
int64 categoryIndex(const String& name) {
    const auto& table = categories();
    for (uint64 i = 0; i < table.size(); ++i)
        if (table[i].name == name) return static_cast<int64>(i);
    return -1;
}

// The first category whose base types the definition matches, or -1 when none does.
int64 categoryOf(const interfaces::INode* definition) {
    const auto& table = categories();
    for (uint64 i = 0; i < table.size(); ++i)
        if (definition->isTypeOf(table[i].bases)) return static_cast<int64>(i);
    return -1;
}

// ---- Dependency order ----

// The nodes reached from a list, each with the nodes it depends on, in the order first reached.
// Both walks keep their own stacks, so that a chain of any length cannot exhaust the thread's.
class DependencyGraph {
public:
    // Depth first: a node's entry is made when it is first reached, and its edges in the order of
    // its references, each once the node referred to has been walked.
    void visit(interfaces::INode* start) {
        if (m_index.find(start)) return;
        struct Frame {
            uint64 entry;
            NodeList targets;
            uint64 next = 0;
        };
        ds::Vector<Frame> stack;
        stack.push_back(Frame{addEntry(start), referencesOf(start)});
        while (!stack.empty()) {
            Frame& top = stack.back();
            if (top.next == top.targets.size()) {
                const uint64 done = top.entry;
                stack.pop_back();
                if (!stack.empty()) addEdge(stack.back().entry, done);
                continue;
            }
            interfaces::INode* target = top.targets[top.next++];
            if (const auto* known = m_index.find(target)) {
                addEdge(top.entry, known->value);
                continue;
            }
            const uint64 entry = addEntry(target);
            stack.push_back(Frame{entry, referencesOf(target)});
        }
    }

    // Dependencies before their dependants, ties by graph order; false on a cycle.
    bool sorted(NodeList& result) {
        for (Entry& entry : m_entries) {
            std::sort(entry.dependencies.begin(), entry.dependencies.end());
            const auto last = std::unique(entry.dependencies.begin(), entry.dependencies.end());
            entry.dependencies.resize(uint64(last - entry.dependencies.begin()));
        }
        bool acyclic = true;
        for (uint64 i = 0; i < m_entries.size() && acyclic; ++i)
            if (m_entries[i].mark == kUnvisited) acyclic = search(i, result);
        for (Entry& entry : m_entries) entry.mark = kUnvisited;
        return acyclic;
    }

private:
    enum Mark : int32 { kUnvisited = 0, kOnPath = 1, kDone = 2 };
    struct Entry {
        interfaces::INode* node = nullptr;
        // Entry positions, never the entry; repeated while the graph is walked (a node that
        // refers to 10^5 others would make a search for repeats quadratic), once when sorted.
        ds::Vector<uint64> dependencies;
        int32 mark = kUnvisited;
    };

    static NodeList referencesOf(interfaces::INode* node) {
        NodeList targets;
        forEachNodeReferencedFrom(node,
                                  [&](interfaces::INode* target) { targets.push_back(target); });
        return targets;
    }

    uint64 addEntry(interfaces::INode* node) {
        const uint64 entry = m_entries.size();
        m_entries.push_back(Entry{node, {}, kUnvisited});
        m_index.set(node, entry);
        return entry;
    }

    void addEdge(uint64 from, uint64 to) {
        if (from != to) m_entries[from].dependencies.push_back(to);
    }

    // Post-order from one entry; false when the search meets an entry that is still on its own
    // path: a cycle.
    bool search(uint64 start, NodeList& result) {
        struct Frame {
            uint64 entry;
            uint64 next;
        };
        ds::Vector<Frame> stack;
        m_entries[start].mark = kOnPath;
        stack.push_back(Frame{start, 0});
        while (!stack.empty()) {
            Frame& top = stack.back();
            Entry& entry = m_entries[top.entry];
            if (top.next == entry.dependencies.size()) {
                entry.mark = kDone;
                result.push_back(entry.node);
                stack.pop_back();
                continue;
            }
            const uint64 dependency = entry.dependencies[top.next++];
            const int32 mark = m_entries[dependency].mark;
            if (mark == kOnPath) return false;
            if (mark == kDone) continue;
            m_entries[dependency].mark = kOnPath;
            stack.push_back(Frame{dependency, 0});
        }
        return true;
    }

    ds::Vector<Entry> m_entries;
    ds::HashMap<interfaces::INode*, uint64> m_index;
};

NodeList keepTypes(const NodeList& nodes, const StringVector& types) {
    if (types.empty()) return nodes;
    NodeList kept;
    for (interfaces::INode* node : nodes)
        if (node->isTypeOf(types)) kept.push_back(node);
    return kept;
}

}  // namespace

NodeList dependencyOrder(const NodeList& nodes, const StringVector& types) {
    DependencyGraph graph;
    for (interfaces::INode* node : nodes)
        if (types.empty() || node->isTypeOf(types)) graph.visit(node);
    NodeList ordered;
    if (graph.sorted(ordered)) return keepTypes(ordered, types);
    logError("Dependency cycle detected, failure to link nodes may occur.");
    return keepTypes(nodes, types);
}

// ---- The iterator ----

NodeIterator::NodeIterator(NodeList nodes) : m_nodes(std::move(nodes)) {
    incRef();
    for (interfaces::INode* node : m_nodes) node->incRef();
}

NodeIterator::~NodeIterator() {
    for (interfaces::INode* node : m_nodes) node->decRef();
}

NodeIterator* NodeIterator::byCategory(const NodeList& definitions, const String& category,
                                       bool ordered) {
    if (category.isEmpty())
        return new NodeIterator(ordered ? dependencyOrder(definitions, StringVector())
                                        : definitions);
    const int64 wanted = categoryIndex(category);
    NodeList chosen;
    for (interfaces::INode* definition : definitions)
        if (categoryOf(definition) == wanted) chosen.push_back(definition);
    if (ordered) return new NodeIterator(dependencyOrder(chosen, StringVector()));
    std::sort(chosen.begin(), chosen.end(),
              [](interfaces::INode* a, interfaces::INode* b) { return a->id() < b->id(); });
    return new NodeIterator(std::move(chosen));
}

NodeIterator* NodeIterator::overList(const NodeList& nodes, bool ordered,
                                     bool includeDependencies) {
    if (!ordered) return new NodeIterator(nodes);
    NodeList sorted = dependencyOrder(nodes, StringVector());
    if (includeDependencies) return new NodeIterator(std::move(sorted));
    ds::HashMap<interfaces::INode*, bool> given;
    for (interfaces::INode* node : nodes) given.set(node, true);
    NodeList kept;
    for (interfaces::INode* node : sorted)
        if (given.find(node)) kept.push_back(node);
    return new NodeIterator(std::move(kept));
}

NodeIterator* NodeIterator::ofTypes(const NodeList& sceneNodes, const StringVector& types,
                                    bool ordered) {
    return new NodeIterator(ordered ? dependencyOrder(sceneNodes, types)
                                    : keepTypes(sceneNodes, types));
}

bool NodeIterator::contains(interfaces::INode* node) const {
    return node && m_nodes.contains(node);
}

interfaces::INode* NodeIterator::first() {
    if (m_nodes.empty()) return nullptr;
    m_position = 0;
    return m_nodes[0];
}

interfaces::INode* NodeIterator::next() {
    ++m_position;
    if (m_position >= static_cast<int64>(m_nodes.size())) {
        m_position = -1;
        return nullptr;
    }
    return m_nodes[static_cast<uint64>(m_position)];
}

}  // namespace qm::vessa_sdk::impl
