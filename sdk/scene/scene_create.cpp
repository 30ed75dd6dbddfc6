#include <charconv>
#include <cstring>
#include <string>
#include <string_view>

#include "corelib/dev_switches.h"
#include "corelib/log.h"
#include "corelib/string_impl.h"
#include "sdk/api/node_handle.h"
#include "sdk/model/input.h"
#include "sdk/scene/scene.h"
#include "sdk/values/attr_info.h"

// Defining node types, giving nodes unique names and creating them from their definitions.
namespace qm::vessa_sdk::impl {

namespace {

// Types whose automatic names are too common to be worth a developer's log line.
bool isQuietlyNamed(const String& type) {
    for (const char* quiet : {"impactInfo", "defaultUVs", "namedUV"})
        if (type == quiet) return true;
    return false;
}

// `base` and the decimal digits of `sequence` as one text made in one allocation: every
// automatic name passes here, and joining texts would make the digits' text and then the name.
String sequencedName(const String& base, uint64 sequence) {
    constexpr uint64 kDigits = 20;
    char local[128];
    std::string spilled;
    char* text = local;
    if (base.len() + kDigits > sizeof local) {
        spilled.resize(base.len() + kDigits);
        text = spilled.data();
    }
    std::memcpy(text, base.buf(), base.len());
    char* end = std::to_chars(text + base.len(), text + base.len() + kDigits, sequence).ptr;
    // A record of its own: a numbered node name is not a lifelong text worth looking up.
    return qm::impl::String::handle(qm::impl::String::createOwn(text, uint64(end - text)));
}

// Whether a simple C identifier spells `word` (lower-case letters) in any case. Setting the
// case bit folds only letters among an identifier's characters, so this stays a byte loop:
// every node made passes here.
bool spellsInAnyCase(std::string_view identifier, std::string_view word) {
    if (identifier.size() != word.size()) return false;
    for (uint64 i = 0; i < word.size(); ++i)
        if (char(identifier[i] | 0x20) != word[i]) return false;
    return true;
}

}  // namespace

interfaces::INode* Scene::defineNode(const String& type) {
    std::lock_guard lock(m_defsLock);
    if (!type.isSimpleCID()) {
        logError("Cannot define node with illegal (not valid C identifier) type name: '%s'.",
                 type.buf());
        return nullptr;
    }
    bool exists = false;
    // Names that differ in length never match: case folding is byte for byte.
    m_defsByType.forEach([&](const auto& entry) {
        exists |= entry.key.len() == type.len() && entry.key.compareNoCase(type) == 0;
    });
    if (exists) {
        logError("Cannot redefine existing node type '%s'.", type.buf());
        return nullptr;
    }
    auto* definition = new Node(this, type, type);
    StringVector bases = definition->bases();
    bases.push_back("node");
    definition->setBases(bases);
    // A definition is no node of the scene: nobody hears of its making.
    definition->setQuiet(true);
    auto* name = static_cast<Input*>(definition->createInput("name", AttrType_String));
    definition->setQuiet(false);
    name->setAttrInfo(new AttrInfo(AttrType_String));
    m_defs.push_back(definition);
    m_defsByType.set(type, definition);
    return definition;
}

interfaces::INode* Scene::findDef(const String& type) const {
    std::lock_guard lock(m_defsLock);
    return heldDef(type);
}

Node* Scene::heldDef(const String& type) const {
    return m_defsByType.find(type);
}

bool Scene::isLegalNodeName(const String& name) {
    if (!name.isSimpleCID()) return false;
    // The text form reads these words, in any case, as values, never as names.
    const std::string_view text(name.buf(), name.len());
    static constexpr std::string_view kValueWords[] = {"true", "false", "null", "nan"};
    for (const std::string_view word : kValueWords)
        if (spellsInAnyCase(text, word)) return false;
    return true;
}

String Scene::legalNodeName(const String& name) {
    if (isLegalNodeName(name)) return name;
    const String simple = name.toSimpleCID("unnamed");
    return isLegalNodeName(simple) ? simple : simple + "_";
}

String Scene::makeUniqueName(const String& requested, const String& fallback, bool& illegal) {
    const String& given = requested.isEmpty() ? fallback : requested;
    // The name asked for last was legal (the type's, for most nodes made in a row).
    m_namesUntaken = m_namesUntaken || m_reading;
    if (m_nameSeqs.isLastAsked(given) || isLegalNodeName(given))
        return m_reading ? given : freeName(given, fallback);
    // A file read may hold a name no save could write again: it is repaired as on creation, and
    // the read finds the node under the name the file gave it.
    const String repaired = legalNodeName(given);
    illegal = true;
    logWarning("Cannot create node with illegal name '%s', using '%s' instead.", given.buf(),
               repaired.buf());
    if (!m_reading) return freeName(repaired, fallback);
    m_renames.set(given, repaired);
    return repaired;
}

String Scene::freeName(const String& asked, const String& fallback) {
    uint64 sequence = kNoSequence;
    NameSeqs& seqs = m_nameSeqs.ofName(asked, sequence);
    const bool taken = seqs.taken.contains(sequence);
    if (taken) {
        // The all-ones number of a name without digits wraps to 0.
        uint64 candidate = sequence + 1;
        if (candidate < seqs.freeFrom) candidate = seqs.freeFrom;
        while (seqs.taken.contains(candidate)) ++candidate;
        sequence = candidate;
    }
    seqs.taken.insert(sequence);
    if (sequence == seqs.freeFrom) {
        // Taken now: the first free number lies above it.
        do ++seqs.freeFrom;
        while (seqs.taken.contains(seqs.freeFrom));
    }
    // Another number than the asked name's spells another name.
    if (!taken) return asked;
    const String name = sequencedName(m_nameSeqs.lastBase(), sequence);
    if (vessa::isDevMode() && !isQuietlyNamed(fallback))
        logWarning("Scene %llu: create '%s' (auto-named from '%s').",
                   static_cast<unsigned long long>(m_id), name.buf(), asked.buf());
    if (m_recordRenames) m_renames.set(asked, name);
    return name;
}

void Scene::addNode(Node* node, const String& name) {
    m_nodes.append(node);
    // Under the node lock, as every change of the count: no other thread stores it meanwhile.
    m_nodeCount.store(m_nodes.size(), std::memory_order_release);
    m_nodesByName.set(name, node);
}

namespace {

// The new node's reference for the scope of its creation, beside the one it was made with, which
// the scene's list takes: taken while no other thread can reach it, without the locked add of a
// handle's.
class HeldNewNode : public RefersTo<Node> {
public:
    void take(Node* made) {
        made->takeReferenceUnshared();
        m_impl = made;
    }
};

}  // namespace

// Observers are told with no scene lock held but the edit lock: a handler that waits for another
// thread doing a lookup would otherwise deadlock against it. The edit lock keeps the creation's
// groups, undo record and auto-renames apart from another thread's edit.
interfaces::INode* Scene::createNode(const String& type, const String& name,
                                     const String& displayName) {
    const auto edit = editLock();
    RefersTo<Node> definition;
    {
        std::lock_guard defsLock(m_defsLock);
        definition = heldDef(type);
        if (!definition) definition = static_cast<Node*>(defineNode(type));
    }
    if (!definition) return nullptr;

    beginGroups();
    bool illegal = false;
    // A handler may take the node out again, and with undo off let it go.
    HeldNewNode held;
    uint64 namesAdded = 0;
    {
        std::lock_guard defsLock(m_defsLock);
        std::lock_guard nodesLock(m_nodesLock);
        const String unique = makeUniqueName(name, type, illegal);
        held.take(definition->cloneInto(this, unique));
        addNode(held.impl(), unique);
        namesAdded = m_nodesByName.version();
    }
    Node* node = held.impl();
    // A repaired name stays visible as the node's display name unless the caller chose one.
    const String shown = illegal && !name.isEmpty() && displayName.isEmpty() ? name : displayName;
    if (!shown.isEmpty()) node->setDisplayName(shown);
    nodeAdded(node);
    endGroups(String(), String());
    // Names that no change touched since the node's entry still hold it: only a handler's
    // removal or rename costs a lookup.
    if (m_nodesByName.version() == namesAdded) return node;
    return holdsNode(node) ? node : nullptr;
}

}  // namespace qm::vessa_sdk::impl
