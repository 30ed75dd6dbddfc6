#include <atomic>

#include "corelib/ds_vector.h"
#include "corelib/hash_map.h"
#include "corelib/prefetch.h"
#include "sdk/model/input.h"
#include "sdk/model/node.h"
#include "sdk/model/node_iterator.h"
#include "sdk/model/output.h"
#include "sdk/model/reference_batch.h"

// The nodes a node depends on: a depth-first walk through node values, elements and members,
// and connections, each node once, which the dependency query and the deep dirty test share; and
// the cycle test of new references and connections, one at a time or a file's at once. Every walk
// keeps its own stack.
namespace qm::vessa_sdk::impl {

namespace {

// Appends every node reached to the list once, in order of discovery. The set mirrors the list,
// so that a walk over a large scene stays linear.
class NodeCollector {
public:
    NodeCollector(NodeList& list, bool downstream) : m_list(list), m_downstream(downstream) {
        for (interfaces::INode* node : m_list) m_listed.set(node, true);
    }

    // A node is listed when it is reached, and the nodes it reaches are walked before its next
    // sibling, as a recursive walk would.
    void collect(interfaces::INode* start) {
        if (!list(start)) return;
        ds::Vector<Frame> stack;
        stack.push_back(Frame{reachedFrom(start), 0});
        while (!stack.empty()) {
            Frame& top = stack.back();
            if (top.next == top.reached.size()) {
                stack.pop_back();
                continue;
            }
            interfaces::INode* node = top.reached[top.next++];
            if (list(node)) stack.push_back(Frame{reachedFrom(node), 0});
        }
    }

private:
    struct Frame {
        NodeList reached;
        uint64 next;
    };

    // False for null and for a node listed already.
    bool list(interfaces::INode* node) {
        if (!node || m_listed.find(node)) return false;
        m_list.push_back(node);
        m_listed.set(node, true);
        return true;
    }

    NodeList reachedFrom(interfaces::INode* node) const {
        NodeList reached;
        forEachNodeReferencedFrom(node,
                                  [&](interfaces::INode* target) { reached.push_back(target); });
        Node* impl = modelNode(node);
        if (!m_downstream || !impl) return reached;
        for (uint64 i = 0; i < impl->outputCount(); ++i) {
            const Output* output = impl->outputByIndex(i);
            for (uint64 j = 0; j < output->inputCount(); ++j)
                reached.push_back(static_cast<Input*>(output->input(j))->node());
        }
        return reached;
    }

    NodeList& m_list;
    bool m_downstream;
    ds::HashMap<interfaces::INode*, bool> m_listed;
};

// The nodes one side of a cycle test has still to visit, last in first out. Every reference and
// connection set takes a test, and most reach a few nodes: those stay in room of the stack's own,
// and only a longer search makes the heap list for the rest.
class NodeStack {
public:
    bool empty() const { return m_size == 0; }
    void push(Node* node) {
        if (m_size < kLocal)
            m_local[m_size] = node;
        else
            m_spilled.push_back(node);
        ++m_size;
    }
    Node* pop() {
        --m_size;
        if (m_size < kLocal) return m_local[m_size];
        Node* node = m_spilled.back();
        m_spilled.pop_back();
        return node;
    }

private:
    static constexpr uint64 kLocal = 32;
    Node* m_local[kLocal];  // only the first m_size are written
    uint64 m_size = 0;
    ds::Vector<Node*> m_spilled;
};

// Every search takes a new number; a node carries the number of the last search that reached it
// from either side, so no search needs a set of its own.
std::atomic<uint64> g_searchEpoch{0};

// A number no other search has: each thread takes a batch at a time, so that a search costs no
// locked instruction (only their being unique counts, never their order across threads).
uint64 newSearchEpoch() {
    constexpr uint64 kBatch = 1024;
    constinit thread_local uint64 next = 0;
    constinit thread_local uint64 end = 0;
    if (next == end) {
        next = g_searchEpoch.fetch_add(kBatch) + 1;
        end = next + kBatch;
    }
    return next++;
}

// The batch whose references this thread is setting, while its answers stand.
thread_local ReferenceBatch* t_standingBatch = nullptr;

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

// ---- Referrers ----

void Node::addReferrer(Input* input) {
    input->setReferrerPlace(m_referrers.size());
    m_referrers.push_back(input);
}

// The last referrer takes the place of the one that goes.
void Node::dropReferrer(Input* input) {
    const uint64 place = input->referrerPlace();
    Input* last = m_referrers.back();
    m_referrers.set(place, last);
    last->setReferrerPlace(place);
    m_referrers.pop_back();
}

// ---- The cycle test ----

template <class Reached>
void Node::forEachDependant(Reached&& reached) const {
    for (const Output* output : m_outputs)
        output->forEachConnected([&](Input* input) {
            if (Node* owner = input->ownerNode()) reached(owner);
        });
    for (const Input* referrer : m_referrers)
        if (Node* owner = referrer->ownerNode()) reached(owner);
}

bool Node::hasDependants() const {
    if (m_referrers.size() != 0) return true;
    for (const Output* output : m_outputs)
        if (output->inputCount() != 0) return true;
    return false;
}

// Searches upstream of `node` and downstream of `dependency` in turns, one node each, and stops
// when either side has nothing left: a search costs what the smaller side holds, whichever end of
// a chain grows. Where the sides meet, the upstream search alone goes on to `dependency`, so the
// answer rests on the references themselves.
bool Node::dependsOn(Node* node, Node* dependency) {
    if (!node || !dependency || node == dependency) return false;
    if (ReferenceBatch::vouches(node, dependency)) return false;
    // A node that nothing depends on yet (one just made, the top of a hierarchy) is reached from
    // no other: answered before a search is set up.
    if (!dependency->hasDependants()) return false;
    const uint64 epoch = newSearchEpoch();
    NodeStack upstream;
    NodeStack downstream;
    upstream.push(node);
    downstream.push(dependency);
    node->m_upstreamMark = epoch;
    dependency->m_downstreamMark = epoch;
    bool met = false;
    bool found = false;
    const auto stepUpstream = [&] {
        forEachNodeReferencedFrom(upstream.pop(), [&](interfaces::INode* reached) {
            Node* impl = modelNode(reached);
            if (found || !impl || impl->m_upstreamMark == epoch) return;
            if (impl == dependency) found = true;
            met = met || impl->m_downstreamMark == epoch;
            impl->m_upstreamMark = epoch;
            upstream.push(impl);
        });
    };
    const auto stepDownstream = [&] {
        downstream.pop()->forEachDependant([&](Node* owner) {
            if (owner->m_downstreamMark == epoch) return;
            met = met || owner->m_upstreamMark == epoch;
            owner->m_downstreamMark = epoch;
            downstream.push(owner);
        });
    };
    // The downstream side steps first: a node that nothing depends on yet (one just made, the
    // top of a hierarchy) answers at once, without a walk through the other node's inputs. It
    // takes four steps to the other side's one, since a step there reads a list of referrers
    // where one upstream walks every input of a node: a short way down to the top of a hierarchy
    // (a group, the world, the state and the global node) then answers without any walk, and the
    // cost stays linear in the smaller side.
    constexpr int kDownstreamSteps = 4;
    while (!found && !upstream.empty()) {
        if (!met) {
            for (int step = 0; step < kDownstreamSteps && !met && !downstream.empty(); ++step)
                stepDownstream();
            if (!met && downstream.empty()) break;
        }
        stepUpstream();
    }
    return found;
}

// ---- References set together ----

ReferenceBatch::~ReferenceBatch() {
    withdraw();
}

void ReferenceBatch::add(Input* input, Node* target) {
    m_links.push_back(Link{input->ownerNode(), target});
}

void ReferenceBatch::check() {
    withdraw();
    m_next = 0;
    if (acyclic()) t_standingBatch = this;
}

void ReferenceBatch::setting(Input* input, Node* target) {
    if (t_standingBatch != this) return;
    const bool next = m_next < m_links.size() && m_links[m_next].owner == input->ownerNode() &&
                      m_links[m_next].target == target;
    if (!next) return withdraw();
    m_armed = m_links[m_next++];
}

bool ReferenceBatch::vouches(Node* target, Node* owner) {
    ReferenceBatch* batch = t_standingBatch;
    if (!batch) return false;
    if (batch->m_armed.owner != owner || batch->m_armed.target != target) {
        batch->withdraw();
        return false;
    }
    batch->m_armed = Link{};
    return true;
}

void ReferenceBatch::withdraw() {
    if (t_standingBatch == this) t_standingBatch = nullptr;
    m_armed = Link{};
}

// A cycle that a link of the batch would close runs through that link's target, so the walk
// starts from the targets and goes against the links: from a node to the owners of what holds it
// or is connected to it, which the node lists itself (forEachDependant), and to the owners of the
// batch's links to it. Entering a node so costs its dependants, not a walk through every input it
// has. A node is on the walk's path from its entry until everything it reaches is done: the
// upstream mark says entered, the downstream mark done. Before the walk, a target's downstream
// mark lists the batch's links to it instead (flagged above any search number): the place of its
// last, each place chained to the one before. Each node is entered once.
bool ReferenceBatch::acyclic() const {
    constexpr uint64 kLinksAhead = 8;
    constexpr uint64 kListed = uint64{1} << 63;
    constexpr uint64 kEnd = ~uint64{0};
    // The targets of a large file's links lie all over the node pool: each loop over the links
    // asks memory for the marks and lists of a target some links before it reaches it.
    const auto askAhead = [this](uint64 i) {
        if (i + kLinksAhead >= m_links.size()) return;
        if (const Node* target = m_links[i + kLinksAhead].target) {
            prefetch(&target->m_outputs);
            prefetch(&target->m_referrers);
            prefetch(&target->m_downstreamMark);
        }
    };
    // A mark left by an earlier batch's walk that stopped at a cycle names a place whose target
    // differs (or one not listed yet), so it is never taken for this batch's.
    const auto listedFrom = [this](const Node* target, uint64 before) {
        const uint64 mark = target->m_downstreamMark;
        const uint64 place = mark & ~kListed;
        return (mark & kListed) && place < before && m_links[place].target == target ? place : kEnd;
    };
    ds::Vector<uint64> previous(m_links.size(), true, kEnd);
    for (uint64 i = 0; i < m_links.size(); ++i) {
        askAhead(i);
        Node* target = m_links[i].target;
        if (!m_links[i].owner || !target) continue;
        previous[i] = listedFrom(target, i);
        target->m_downstreamMark = kListed | i;
    }
    const uint64 epoch = newSearchEpoch();
    struct Frame {
        Node* node;
        uint64 begin;  // the nodes it leads to lie from here to the end of `reached`
        uint64 next;
    };
    ds::Vector<Frame> path;
    ds::Vector<Node*> reached;
    const auto enter = [&](Node* node) {
        node->m_upstreamMark = epoch;
        const uint64 begin = reached.size();
        node->forEachDependant([&](Node* owner) { reached.push_back(owner); });
        for (uint64 i = listedFrom(node, m_links.size()); i != kEnd; i = previous[i]) {
            Node* owner = m_links[i].owner;
            if (owner != node) reached.push_back(owner);
        }
        path.push_back(Frame{node, begin, begin});
    };
    const auto done = [&](const Node* node) { return node->m_downstreamMark == epoch; };
    for (uint64 i = 0; i < m_links.size(); ++i) {
        askAhead(i);
        const Link& start = m_links[i];
        // The setter refuses an input without a node, and a node itself, before any cycle test.
        if (!start.owner || !start.target || start.owner == start.target || done(start.target))
            continue;
        enter(start.target);
        while (!path.empty()) {
            Frame& top = path.back();
            if (top.next == reached.size()) {
                top.node->m_downstreamMark = epoch;
                // Dropped from the end, keeping the room: a resize would give it back, and the
                // next node entered would ask for it again.
                while (reached.size() > top.begin) reached.pop_back();
                path.pop_back();
                continue;
            }
            // A target that many links hold (a shared mesh) reaches all their owners.
            if (top.next + kLinksAhead < reached.size())
                prefetch(&reached[top.next + kLinksAhead]->m_upstreamMark);
            Node* node = reached[top.next++];
            if (done(node)) continue;
            if (node->m_upstreamMark == epoch) return false;
            enter(node);
        }
    }
    return true;
}

}  // namespace qm::vessa_sdk::impl
