#include <string>
#include <unordered_map>

#include "corelib/log_progress.h"
#include "sdk/api/input_handle.h"
#include "sdk/api/node_handle.h"
#include "sdk/api/output_handle.h"
#include "sdk/model/input.h"
#include "sdk/model/input_walk.h"
#include "sdk/model/node_iterator.h"
#include "sdk/scene/clone_scope.h"
#include "sdk/scene/scene.h"

// Copying nodes into a scene, from this scene or another, with or without what they depend on.
namespace qm::vessa_sdk::impl {

namespace {

// The name one source node's copy gets, and whether the source's own name was no legal name.
struct CloneName {
    String newName;
    bool illegal = false;
};

// The node alone, or the node after everything it depends on, as the node's own scene lists
// them; a node in no scene's list (a definition node) stands alone.
NodeList cloneSources(interfaces::INode* node, bool withDependencies) {
    NodeList sources;
    if (interfaces::IScene* owner = node->scene(false)) {
        interfaces::INodeIterator* found =
            owner->findNodes(StringVector{node->name()}, true, withDependencies);
        if (found) {
            for (interfaces::INode* each = found->first(); each; each = found->next())
                sources.push_back(each);
            // The scene keeps its own reference on every node listed.
            found->decRef();
        }
    }
    if (sources.empty()) sources.push_back(node);
    return sources;
}

// A "path" node whose "name" input holds no text keeps the display name its file gives it.
bool isUnnamedPath(interfaces::INode* source) {
    if (!source->isTypeOf("path")) return false;
    vessa_sdk::Node node(source);
    return !node.hasInput("name") || node.input("name").asString(false).isEmpty();
}

// The display-name numbers of the scene's nodes by type and base, in scene order, as far as they
// matter to the next number: whether a namesake without a number came (its all-ones number wraps
// the count back to 0), and the largest number after the last such namesake.
class DisplayNumbers {
public:
    void add(interfaces::INode* node) {
        String base;
        const uint64 number = splitSequence(node->displayName(), base);
        Numbers& numbers = m_byKey[keyOf(node->type(), base)];
        if (number == kNoSequence) {
            numbers.unnumbered = true;
            numbers.counted = false;
        } else if (!numbers.counted || number > numbers.largest) {
            numbers.largest = number;
            numbers.counted = true;
        }
    }

    // Gives a copy the display name of its source, numbered past every namesake of its type: a
    // namesake's number at or above the candidate moves the candidate to one past it.
    void number(Node* copy, const String& shown) const {
        if (!shown.isEmpty() && shown != copy->name()) copy->setDisplayName(shown);
        String base;
        uint64 candidate = splitSequence(copy->displayName(), base);
        if (candidate == kNoSequence) candidate = 0;
        const auto found = m_byKey.find(keyOf(copy->type(), base));
        if (found == m_byKey.end()) return;
        const Numbers& numbers = found->second;
        if (numbers.unnumbered) candidate = 0;
        if (numbers.counted && numbers.largest >= candidate) candidate = numbers.largest + 1;
        copy->setDisplayName(base + String(candidate));
    }

private:
    struct Numbers {
        bool unnumbered = false;
        bool counted = false;
        uint64 largest = 0;
    };

    static std::string keyOf(const String& type, const String& base) {
        return std::string(type.buf()) + '\n' + base.buf();
    }

    std::unordered_map<std::string, Numbers> m_byKey;
};

// Points one leaf input of a copy at the copies made in this operation: node values and
// connections follow the renames by name.
void relinkLeaf(const Scene& scene, vessa_sdk::Input input) {
    if (input.type() == AttrType_Node) {
        const vessa_sdk::Node held = input.asNode(false);
        if (!held) return;
        interfaces::INode* found = scene.findNode(held.name());
        if (found != held.impl()) input.set(vessa_sdk::Node(found));
        return;
    }
    const vessa_sdk::Output connected = input.output();
    if (!connected) return;
    interfaces::INode* found = scene.findNode(connected.node().name());
    if (!found) return;
    const String outputName = connected.name();
    vessa_sdk::Output replacement;
    if (found->hasOutput(outputName, AttrType_Null)) replacement = found->output(outputName);
    if (replacement.impl() != connected.impl()) input.connect(replacement);
}

// The leaves of one input of a copy, through the elements of arrays and members of objects.
void relinkInput(const Scene& scene, Input* input) {
    walkInputTree(input, [&](Input* entered) {
        if (entered->isArray(AttrType_Null) || entered->isObject()) return InputWalk::Descend;
        relinkLeaf(scene, vessa_sdk::Input(entered));
        return InputWalk::Skip;
    });
}

}  // namespace

interfaces::INode* Scene::cloneNode(interfaces::INode* node, bool withDependencies,
                                    bool numberDisplayNames) {
    const auto edit = editLock();
    if (!node) return nullptr;

    // Handlers hear of the copies and may take any of them out again, with undo off letting it
    // go: the copies are held until the step has closed.
    ds::Vector<vessa_sdk::Node> copies;
    interfaces::INode* result = nullptr;
    {
        const NodeList sources = cloneSources(node, withDependencies);
        refreshNameSeqs();
        const String givenName = node->name();
        CloneScope scope(this, String::format("Clone %s.", givenName.buf()),
                         String::format("Remove cloned %s.", givenName.buf()));

        // Every name is taken before the first copy, so the copies never clash with each other.
        ds::HashMap<String, CloneName> names;
        // Namesakes are counted once, then each copy as it is made.
        DisplayNumbers displayNumbers;
        {
            std::lock_guard lock(m_nodesLock);
            for (interfaces::INode* source : sources) {
                CloneName& entry = names[source->name()];
                bool illegal = false;
                entry.newName = makeUniqueName(source->name(), source->type(), illegal);
                entry.illegal = illegal;
                recordRename(source->name(), entry.newName);
            }
            if (numberDisplayNames)
                for (interfaces::INode* other : m_nodes) displayNumbers.add(other);
        }
        LogProgress progress("Merge nodes", sources.size(), 0, true);
        for (interfaces::INode* source : sources) {
            progress.step(-1);
            String shown = source->displayName();
            const CloneName& entry = names[source->name()];
            Node* copy = static_cast<Node*>(source)->cloneInto(this, entry.newName);
            copies.push_back(vessa_sdk::Node(copy));
            addNode(copy, entry.newName);
            if (entry.illegal && !source->name().isEmpty() && shown.isEmpty())
                shown = source->name();
            if (numberDisplayNames && !isUnnamedPath(source)) displayNumbers.number(copy, shown);
            if (numberDisplayNames) displayNumbers.add(copy);
            if (source->name() == givenName) result = copy;
            if (withDependencies) {
                for (uint64 i = 0; i < copy->inputCount(); ++i)
                    relinkInput(*this, copy->inputByIndex(i));
            }
        }
        progress.end();
        refreshNameSeqs();

        // Observers hear of the copies only once all of them exist and are wired; a copy that an
        // earlier handler took out again is not announced.
        for (vessa_sdk::Node& copy : copies)
            if (holdsNode(copy.impl())) nodeAdded(static_cast<Node*>(copy.impl()));
    }
    return holdsNode(result) ? result : nullptr;
}

interfaces::INode* Scene::cloneNode(const String& name, bool withDependencies,
                                    bool numberDisplayNames) {
    const auto edit = editLock();
    interfaces::INode* node = findNode(name);
    return node ? cloneNode(node, withDependencies, numberDisplayNames) : nullptr;
}

interfaces::INodeIterator* Scene::cloneNodes(const StringVector& names, bool withDependencies,
                                             bool numberDisplayNames) {
    const auto edit = editLock();
    if (names.empty()) return nullptr;
    const auto count = static_cast<unsigned long long>(names.size());
    const String word = String("node").pluralize(static_cast<uint32>(names.size()));
    ds::Vector<vessa_sdk::Node> copies;
    {
        CloneScope scope(this, String::format("Clone %llu %s.", count, word.buf()),
                         String::format("Remove %llu cloned %s.", count, word.buf()));
        auto* self = static_cast<interfaces::IScene*>(this);
        for (const String& name : names)
            copies.push_back(
                vessa_sdk::Node(self->cloneNode(name, withDependencies, numberDisplayNames)));
    }
    // A later clone's handlers may have taken an earlier copy out again.
    NodeList kept;
    for (vessa_sdk::Node& copy : copies)
        if (copy && holdsNode(copy.impl())) kept.push_back(copy.impl());
    return NodeIterator::overList(kept, true, false);
}

}  // namespace qm::vessa_sdk::impl
