// The finished inputs of declarations already applied once, for the parser's passes. Internal
// to the parser's files.
#pragma once

#include <unordered_set>

#include "corelib/hash_map.h"
#include "corelib/string.h"
#include "sdk/defs/vnf_stages.h"

namespace qm::vessa_sdk::impl {

// A declaration applied to a definition that lacks its input always makes the same input: the
// same kind, keys, completion and description. A type's bases' bodies are applied to every
// type derived from them, so in a chain of bases each declaration is met once per descendant;
// the input made the first time is kept and cloned for the others (the description shared,
// copied on its first refinement). A declaration whose result a copy cannot repeat (see
// vnfUnrepeatableCount) is not kept: every application of it is made in full.
class VnfDeclaredInputs {
public:
    VnfDeclaredInputs() = default;
    VnfDeclaredInputs(const VnfDeclaredInputs&) = delete;
    VnfDeclaredInputs& operator=(const VnfDeclaredInputs&) = delete;
    ~VnfDeclaredInputs();

    // Whether the definition has a top-level input of that name, ignoring case, as
    // Node::hasInput answers. The names of the definition last asked about are indexed: a type
    // at the end of a long chain takes every ancestor's inputs, one lookup each.
    bool has(const Node* definition, const String& name);
    // Appends a clone of the input kept for `declaration`, when there is one, to a definition
    // that has no input of that name (as has() just said); whether it did.
    bool cloneInto(Node* definition, const VnfJson& declaration);
    // After `declaration` made `made` on a definition that lacked it: indexes its name, and
    // keeps a copy of it unless `keep` is false.
    void madeBy(const VnfJson& declaration, const Input& made, bool keep);

    // A type's own body is applied again after its bases' bodies, so that its declarations
    // refine what a base declared under the same name. Its other inputs are already what that
    // application would make again (each key of a declaration sets what it names), so they are
    // skipped when the first application logged nothing (a warning is logged again each time).
    // startBases comes before the bases' bodies, settleOwn before the own body again.
    void startBases();
    void settleOwn(const Node* definition, bool firstWasClean);
    // Whether the declaration of an input the definition has may be skipped; when not, its name
    // is noted as refined since startBases.
    bool settled(const Node* definition, const String& name);
    // Whether any input was noted as refined since startBases.
    bool refinedAny() const { return !m_refined.empty(); }

private:
    // Names as Node::hasInput compares them: ASCII letters folded, other bytes as they are.
    struct FoldedHash {
        uint64 operator()(const String& name) const;
    };
    struct FoldedEqual {
        bool operator()(const String& a, const String& b) const { return a.compareNoCase(b) == 0; }
    };

    void index(const String& name);

    ds::HashMap<const VnfJson*, Input*> m_made;  // each counted once
    const Node* m_indexed = nullptr;
    uint64 m_indexedCount = 0;  // the definition's inputs the index holds
    using FoldedNames = std::unordered_set<String, FoldedHash, FoldedEqual>;
    FoldedNames m_names;
    FoldedNames m_refined;            // inputs of the type in hand refined since startBases
    const Node* m_settled = nullptr;  // the definition whose own inputs may be skipped
};

}  // namespace qm::vessa_sdk::impl
