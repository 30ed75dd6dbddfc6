#include "corelib/log.h"
#include "sdk/api/interfaces/i_layout.h"
#include "sdk/model/input.h"
#include "sdk/model/node.h"
#include "sdk/model/node_lists.h"
#include "sdk/model/output.h"

// A copy of a node for a scene: a node made from its type's definition, or a copy of a node.
// The copy shares the definition's descriptions, texts, layout, library and entry points, owns
// new outputs, and gets its own data record from Init. Inputs that link to nothing are one copy
// shared by the nodes made from the same source until a node first hands one out, when it gets
// its own (most inputs of most nodes keep their definition's value for good, and a scene may
// hold millions of nodes).
namespace qm::vessa_sdk::impl {

Node* Node::cloneInto(SceneReactions* scene, const String& name) const {
    auto* copy = new Node(scene, name, *this);
    copy->m_texts = m_texts;
    if (m_texts) m_texts->incRef();
    copy->m_dirty = m_dirty;
    copy->m_serializing = m_serializing;
    copy->m_modifiersActive = m_modifiersActive;
    copy->m_entryPoints = m_entryPoints;
    if (m_entryPoints) m_entryPoints->incRef();
    if (const Extras* extra = findExtras(); extra && extra->pointCloud)
        copy->extras().pointCloud = std::make_unique<PointCloudCache>(*extra->pointCloud);
    copy->setLayout(m_layout);

    // Built quietly: nobody hears of the new inputs, connections and node references.
    copy->m_quiet = true;
    // Sized once: a scene may make millions of nodes, and growing by steps leaves slack behind.
    copy->m_inputs.reserve(m_inputs.size());
    copy->m_outputs.reserve(m_outputs.size());
    // Most nodes own none of their inputs yet, and need no second pass for the relink.
    bool ownsAny = false;
    for (uint64 i = 0; i < m_inputs.size(); ++i) {
        Input* input = inputForCopy(i, m_inputs.at(i), copy);
        ownsAny |= input->ownerNode() == copy;
        copy->m_inputs.push_back(input);
    }
    if (ownsAny)
        for (Input* input : copy->m_inputs)
            if (input->ownerNode() == copy) input->relinkNodeRefs();
    for (const Output* output : m_outputs)
        copy->m_outputs.push_back(Output::cloneFor(*output, copy));
    copy->nodeInit();
    copy->m_quiet = m_quiet;
    return copy;
}

Input* Node::inputForCopy(uint64 index, const Input* entry, Node* copy) const {
    if (entry->ownerNode() != this) {
        // Already shared: this node holds its reference while it is being copied.
        const_cast<Input*>(entry)->incRef();
        return const_cast<Input*>(entry);
    }
    if (!sharesWithCopies(*entry)) return Input::clone(*entry, copy, nullptr);
    return sharedCopyOf(index, *entry);
}

bool Node::sharesWithCopies(const Input& entry) const {
    // A texture placement keeps pointers to its node's inputs: its nodes copy theirs.
    return entry.ownerNode() == this && !texture3dRecord() && entry.shareable();
}

void Node::shareInputsForGood() const {
    for (uint64 i = 0; i < m_inputs.size(); ++i)
        if (const Input* entry = m_inputs.at(i); sharesWithCopies(*entry))
            sharedCopyOf(i, *entry)->makeLifelong();  // the reference handed out goes with it
}

Input* Node::sharedCopyOf(uint64 index, const Input& entry) const {
    std::lock_guard lock(m_inputsLock);
    ds::Vector<Input*>& copies = extras().sharedCopies;
    if (copies.size() <= index) copies.resize(m_inputs.size(), true, nullptr);
    Input*& copy = copies[index];
    if (copy && !copy->matches(entry)) {
        // The input changed since its copy was made: the nodes made before keep the old copy.
        copy->decRef();
        copy = nullptr;
    }
    if (!copy) copy = Input::clone(entry, nullptr, nullptr);
    copy->incRef();
    return copy;
}

Input* Node::takeSharedCopyAt(uint64 index) {
    Extras* extra = findExtras();
    if (!extra || index >= extra->sharedCopies.size()) return nullptr;
    return extra->sharedCopies.extract(index);
}

Input* Node::ownInput(Input* entry) const {
    if (!entry || entry->ownerNode() == this) return entry;
    std::lock_guard lock(m_inputsLock);
    const int64 place = m_inputs.find(entry);
    // Another thread made it the node's own meanwhile: names within a node are unique.
    if (place < 0) return node_lists::firstNamed(m_inputs, entry->nameText());
    Input* copy = Input::clone(*entry, const_cast<Node*>(this), nullptr);
    // Readers take the list without the lock.
    m_inputs.replace(static_cast<uint64>(place), copy);
    m_replacedInputs.keep(entry);
    return copy;
}

}  // namespace qm::vessa_sdk::impl
