#include <algorithm>
#include <unordered_set>
#include <vector>

#include "corelib/log.h"
#include "corelib/log_progress.h"
#include "corelib/string_impl.h"
#include "sdk/api/node_handle.h"
#include "sdk/model/input.h"
#include "sdk/model/input_walk.h"
#include "sdk/model/node_iterator.h"
#include "sdk/model/output.h"
#include "sdk/scene/scene.h"

// Taking nodes out of the scene, parking them for undo, restoring them, and clearing the scene.
// A removed node is first cut loose, so that the rest of the scene never points at it.
namespace qm::vessa_sdk::impl {

namespace {

// A sorted list rather than a hash set: it takes 8 bytes a node, and letting go of a scene of
// millions of nodes must not need more memory than the scene held.
class NodeSet {
public:
    explicit NodeSet(const NodeList& nodes) : m_sorted(nodes.begin(), nodes.end()) {
        std::sort(m_sorted.begin(), m_sorted.end());
    }
    bool contains(interfaces::INode* node) const {
        return std::binary_search(m_sorted.begin(), m_sorted.end(), node);
    }

private:
    std::vector<interfaces::INode*> m_sorted;
};

// The prefixes that mark a node name as an undo step's. The name-based operations hosts call
// accept the marked form: restoreNode, and removeNode while undo records, take them out first.
constexpr const char* kUndoKeys[] = {"$undo_add$", "$redo_add$", "$undo_remove$", "$redo_remove$"};

String stripUndoKeys(String name) {
    for (const char* key : kUndoKeys) name = name.removeFirst(key, false);
    return name;
}

// Removes the entries of `keys` that `dropped(key, value)` accepts.
template <class Map, class K, class Dropped>
void eraseWhere(Map& map, const ds::Vector<K>& keys, Dropped dropped) {
    for (const K& key : keys)
        map.eraseIf(key, [&](const auto& value) { return dropped(key, value); });
}

// Calls visit(input) on every input of the node, each before its elements and members.
template <class Visit>
void forEachInputOf(interfaces::INode* node, Visit visit) {
    auto* owner = static_cast<Node*>(node);
    for (uint64 i = 0; i < owner->inputCount(); ++i)
        walkInputTree(owner->storedInput(i), [&](Input* input) {
            visit(input);
            return InputWalk::Descend;
        });
}

// The node a Node input holds when it is one of `nodes`, else null.
interfaces::INode* heldNodeAmong(const Input* input, const NodeSet& nodes) {
    interfaces::INode* held = nullptr;
    if (input->type() != AttrType_Node || !input->value()->getNode(held) || !held) return nullptr;
    return nodes.contains(held) ? held : nullptr;
}

// Cuts the node's own connections and node values, and every connection into its outputs,
// through the ordinary input operations, so each change is recorded and told.
void cutLoose(Node* node) {
    for (uint64 i = 0; i < node->outputCount(); ++i) {
        Output* output = node->outputByIndex(i);
        while (output->inputCount() > 0) {
            const uint64 before = output->inputCount();
            // In connection order; each input is held, since a handler may let go of others.
            ds::Vector<Input*> connected;
            output->forEachConnected([&](Input* input) {
                input->incRef();
                connected.push_back(input);
            });
            for (Input* input : connected) {
                if (output->connectedTo(input)) input->disconnect();
                input->decRef();
            }
            if (output->inputCount() >= before) break;
        }
    }
    forEachInputOf(node, [](Input* input) {
        input->disconnect();
        interfaces::INode* held = nullptr;
        if (input->type() == AttrType_Node && input->value()->getNode(held) && held)
            input->setNode(nullptr);
    });
}

// The scene's nodes outside `removing` whose values hold one of the `found` nodes, in scene
// order, found through the nodes' referrers.
NodeList holdersOf(const NodeList& found, const NodeSet& removing, const NodeOrder& sceneNodes) {
    std::unordered_set<Node*> seen;
    NodeList holders;
    for (interfaces::INode* node : found)
        for (const Input* referrer : static_cast<Node*>(node)->referrers()) {
            Node* owner = referrer->ownerNode();
            if (owner && sceneNodes.contains(owner) && !removing.contains(owner) &&
                seen.insert(owner).second)
                holders.push_back(owner);
        }
    std::sort(holders.begin(), holders.end(), [](interfaces::INode* a, interfaces::INode* b) {
        return static_cast<Node*>(a)->scenePlace() < static_cast<Node*>(b)->scenePlace();
    });
    return holders;
}

// The nodes in dependency order, only those given.
NodeList inDependencyOrder(const NodeList& nodes) {
    const NodeSet given(nodes);
    NodeList ordered;
    for (interfaces::INode* node : dependencyOrder(nodes, StringVector()))
        if (given.contains(node)) ordered.push_back(node);
    return ordered;
}

// The nodes a query listed; the query's iterator is released, the scene keeps the nodes alive.
NodeList takeList(interfaces::INodeIterator* nodes) {
    NodeList list;
    if (!nodes) return list;
    for (interfaces::INode* node = nodes->first(); node; node = nodes->next()) list.push_back(node);
    nodes->decRef();
    return list;
}

String countText(const char* format, uint64 count) {
    return String::format(format, static_cast<unsigned long long>(count), count == 1 ? "" : "s");
}

}  // namespace

// ---- Names ----

void Scene::releaseNames(const ds::Vector<String>& names) {
    ds::HashMap<String, ds::Vector<uint64>> sequencesByBase;
    for (const String& name : names) {
        String base;
        const uint64 sequence = splitSequence(name, base);
        sequencesByBase[base].push_back(sequence);
    }
    sequencesByBase.forEach([&](const auto& released) {
        auto* seqs = m_nameSeqs.find(released.key);
        if (!seqs) return;
        for (uint64 sequence : released.value) {
            seqs->value.taken.erase(sequence);
            if (sequence < seqs->value.freeFrom) seqs->value.freeFrom = sequence;
        }
    });
}

// Splits as splitSequence does, on the bytes: 1 to 19 digits (what nearly every name ends in)
// always make their number, read in the same pass that finds them. A read takes the name of
// every node it made.
void Scene::takeName(const String& name) {
    constexpr uint64 kAlwaysFits = 19;
    const std::string_view text = qm::impl::bytesOf(name);
    uint64 digits = 0, sequence = 0, scale = 1;
    for (; digits < text.size() && String::isDigit(text[text.size() - 1 - digits]); ++digits) {
        if (digits == kAlwaysFits) continue;
        sequence += uint64(text[text.size() - 1 - digits] - '0') * scale;
        scale *= 10;
    }
    NameSeqs* seqs = nullptr;
    if (digits > 0 && digits <= kAlwaysFits) {
        seqs = &m_nameSeqs.of(text.substr(0, text.size() - digits));
    } else {
        String base;
        sequence = splitSequence(name, base);
        seqs = &m_nameSeqs.of(base);
    }
    seqs->taken.insert(sequence);
    while (seqs->taken.contains(seqs->freeFrom)) ++seqs->freeFrom;
}

// ---- Which nodes may go ----

NodeList Scene::protectedNodes() const {
    // Every other node of the list is found through the global node.
    interfaces::INode* global = findGlobal();
    if (!global) return NodeList();
    interfaces::INode* camera = this->camera();
    NodeList kept{global,        findState(),  findWorld(),       findSettings(),
                  environment(), beautyPass(), defaultMaterial(), camera};
    if (!camera) return kept;
    auto* cameraNode = static_cast<Node*>(camera);
    for (const char* part : {"lens", "sensor"}) {
        if (!cameraNode->hasInput(part, AttrType_Node)) continue;
        interfaces::INode* held = nullptr;
        static_cast<Input*>(cameraNode->input(part))->value()->getNode(held);
        kept.push_back(held);
    }
    return kept;
}

bool Scene::canRemoveNode(interfaces::INode* node) const {
    return node && !protectedNodes().contains(node);
}

// ---- Removing ----

// Under the edit lock; the node lock is held around the tables only, so that the handlers of the
// changes run with no scene lock but the observers' held.
void Scene::removeFound(const NodeList& found, bool reportProgress) {
    const bool keep = undoEnabled() || m_undoState.replaying();
    const NodeSet removing(found);
    // Without a report the threshold is never passed.
    const uint64 threshold = reportProgress ? 0 : found.size();
    {
        LogProgress progress("Disconnect attrs", found.size(), threshold, true);
        for (interfaces::INode* node : found) {
            cutLoose(static_cast<Node*>(node));
            progress.step(-1);
        }
    }
    // The nodes whose values point at a removed node are known from the removed nodes' side.
    NodeList holders;
    {
        std::lock_guard lock(m_nodesLock);
        holders = holdersOf(found, removing, m_nodes);
    }
    for (interfaces::INode* other : holders)
        forEachInputOf(other, [&](Input* input) {
            if (heldNodeAmong(input, removing)) input->setNode(nullptr);
        });

    LogProgress progress("Remove nodes", found.size(), threshold, true);
    {
        std::lock_guard lock(m_nodesLock);
        ds::Vector<String> names;
        for (interfaces::INode* node : found) {
            names.push_back(node->name());
            if (keep) m_removedByName[names.back()].push_back(static_cast<Node*>(node));
        }
        eraseWhere(m_nodesByName, names,
                   [&](const String&, Node* held) { return removing.contains(held); });
        releaseNames(names);
        for (interfaces::INode* node : found) m_nodes.remove(static_cast<Node*>(node));
        m_nodeCount.store(m_nodes.size());
    }
    for (interfaces::INode* node : found) {
        nodeRemoved(static_cast<Node*>(node));
        static_cast<Node*>(node)->notifyRemoved();
        progress.step(-1);
    }
}

bool Scene::removeNode(interfaces::INode* node) {
    const auto edit = editLock();
    // A node of another scene is not removed in the place of this scene's node of its name.
    return holdsNode(node) && removeHeldNode(static_cast<Node*>(node));
}

bool Scene::removeNode(const String& name) {
    const auto edit = editLock();
    const bool keep = undoEnabled() || m_undoState.replaying();
    auto* node = static_cast<Node*>(findNode(keep ? stripUndoKeys(name) : name));
    return node && removeHeldNode(node);
}

bool Scene::removeHeldNode(Node* node) {
    if (!canRemoveNode(node)) {
        logWarning("Cannot remove node %s.", node->name().buf());
        return false;
    }
    const bool keep = undoEnabled() || m_undoState.replaying();
    const NodeList found{node};
    beginGroups();
    removeFound(found, false);
    endGroups(String(), String());
    if (!keep) releaseNodes(found);
    return true;
}

StringVector Scene::removeInOneStep(const NodeList& found, bool reportProgress) {
    const NodeList kept = protectedNodes();
    NodeList removable;
    for (interfaces::INode* node : inDependencyOrder(found)) {
        if (!kept.contains(node))
            removable.push_back(node);
        else
            logWarning("Cannot remove node %s.", node->name().buf());
    }
    const bool keep = undoEnabled() || m_undoState.replaying();
    beginGroups();
    removeFound(removable, reportProgress);
    // Before the groups close: a handler of their ends may let parked nodes go.
    StringVector names;
    for (interfaces::INode* node : removable) names.push_back(node->name());
    endGroups(countText("Remove %llu node%s", removable.size()),
              countText("Restore %llu node%s", removable.size()));
    if (!keep) releaseNodes(removable);
    return names;
}

StringVector Scene::removeNodes(const String& type) {
    const auto edit = editLock();
    NodeList found;
    {
        std::lock_guard lock(m_nodesLock);
        for (interfaces::INode* node : m_nodes)
            if (node->isTypeOf(type)) found.push_back(node);
    }
    return removeInOneStep(found, false);
}

// The names come back in the order of a map keyed by name.
StringVector Scene::removeNodes(const StringVector& names) {
    if (names.empty()) return StringVector();
    const auto edit = editLock();
    NodeList found;
    std::unordered_set<Node*> seen;
    for (const String& name : names)
        if (Node* node = findNamed(name))
            if (seen.insert(node).second) found.push_back(node);
    ds::HashMap<String, bool> removed;
    for (const String& name : removeInOneStep(found, true)) removed.set(name, true);
    StringVector result;
    removed.forEach([&](const auto& entry) { result.push_back(entry.key); });
    return result;
}

// ---- Restoring ----

interfaces::INode* Scene::restoreNode(const String& name) {
    const auto edit = editLock();
    Node* node = nullptr;
    {
        std::lock_guard lock(m_nodesLock);
        const auto* parked = m_removedByName.find(stripUndoKeys(name));
        if (parked && !parked->value.empty()) node = parked->value.back();
    }
    return node ? restoreParked(node) : nullptr;
}

interfaces::INode* Scene::restoreNode(interfaces::INode* node) {
    const auto edit = editLock();
    auto* own = static_cast<Node*>(node);
    bool isParked = false;
    {
        std::lock_guard lock(m_nodesLock);
        const auto* parked = node ? m_removedByName.find(node->name()) : nullptr;
        isParked = parked && parked->value.contains(own);
    }
    return isParked ? restoreParked(own) : nullptr;
}

interfaces::INode* Scene::restoreParked(Node* node) {
    const String name = node->name();
    // A handler may take the node out again, and with undo off let it go.
    RefersTo<Node> held;
    {
        std::lock_guard lock(m_nodesLock);
        if (findNamed(name)) {
            logWarning("Cannot restore node %s: the name is taken.", name.buf());
            return nullptr;
        }
        // The parked list's reference becomes the node list's.
        auto* parked = m_removedByName.find(name);
        if (!parked || !parked->value.contains(node)) return nullptr;
        parked->value.erase(node);
        if (parked->value.empty()) m_removedByName.erase(name);
        node->setDirty(true);
        addNode(node, name);
        takeName(name);
        held = node;
    }
    nodeAdded(node);
    return holdsNode(node) ? node : nullptr;
}

// ---- Letting go ----

// Every input whose value holds a node is among that node's referrers, so the node values between
// released nodes are found from the held side, without walking every input of every node.
void Scene::releaseNodes(const NodeList& nodes) {
    for (interfaces::INode* node : nodes) {
        auto* released = static_cast<Node*>(node);
        released->setScene(nullptr);
        released->setHostScene(nullptr);
        released->setReleasing(true);
    }
    ds::Vector<Input*> holders;
    for (interfaces::INode* node : nodes) {
        // A cut takes the input out of the list being read.
        holders.clear();
        for (Input* referrer : static_cast<Node*>(node)->referrers())
            if (referrer->ownerNode() && referrer->ownerNode()->releasing())
                holders.push_back(referrer);
        for (Input* input : holders) input->assignValue(Value(AttrType_Node));
    }
    // The flags go back in the pass that lists the nodes as leaving: a teardown walks millions.
    {
        std::lock_guard lock(m_nodesLock);
        for (interfaces::INode* node : nodes) {
            static_cast<Node*>(node)->setReleasing(false);
            m_leaving.push_back(node);
        }
        if (!m_leaving.empty()) m_anyLeaving.store(true, std::memory_order_release);
    }
    if (!inEventGroup()) dropLeavingNodes();
}

void Scene::dropLeavingNodes() {
    if (!m_anyLeaving.load(std::memory_order_acquire)) return;
    NodeList leaving;
    {
        std::lock_guard lock(m_nodesLock);
        leaving.swap(m_leaving);
        m_anyLeaving.store(false, std::memory_order_relaxed);
    }
    for (interfaces::INode* node : leaving) node->decRef();
}

// A parked node gave its name back when it was removed; the name may be another node's now.
void Scene::releaseParkedNodes() {
    NodeList parked;
    {
        std::lock_guard lock(m_nodesLock);
        m_removedByName.forEach([&](const auto& entry) {
            for (Node* node : entry.value) parked.push_back(node);
        });
        m_removedByName.clear();
    }
    releaseNodes(parked);
}

// ---- Clearing ----

uint64 Scene::clearNodes(bool unreferencedOnly, const StringVector& keptTypes) {
    const auto edit = editLock();
    if (unreferencedOnly) {
        const NodeList unreferenced = takeList(unreferencedNodes(StringVector()));
        if (unreferenced.empty()) return 0;
        ds::HashMap<String, bool> kept;
        if (!keptTypes.empty())
            for (interfaces::INode* node : takeList(nodes(keptTypes, false))) {
                kept.set(node->name(), true);
                for (interfaces::INode* dependency : takeList(node->dependencies(false, false)))
                    kept.set(dependency->name(), true);
            }
        StringVector names;
        for (interfaces::INode* node : unreferenced)
            if (!kept.find(node->name())) names.push_back(node->name());
        beginGroups();
        removeNodes(names);
        endGroups(countText("Remove %llu unreferenced node%s", names.size()),
                  countText("Restore %llu unreferenced node%s", names.size()));
        return names.size();
    }

    const uint64 count = m_nodeCount.load();
    beginGroups();
    releaseParkedNodes();
    NodeList all;
    {
        std::lock_guard lock(m_nodesLock);
        all = m_nodes.takeAll();
        m_nodeCount.store(0);
        m_nodesByName.clear();
        m_nameSeqs.clear();
    }
    releaseNodes(all);
    // Steps recorded before would replay on nodes the scene has let go.
    m_undoState.clearHistory();
    endGroups(countText("Remove all (%llu) node%s", count),
              countText("Restore all (%llu) node%s", count));
    return count;
}

}  // namespace qm::vessa_sdk::impl
