// The outputs of declarations already applied once, for the parser's passes. Internal to the
// parser's files.
#pragma once

#include "corelib/hash_map.h"
#include "corelib/string.h"
#include "sdk/defs/vnf_stages.h"

namespace qm::vessa_sdk::impl {

// A base's output declaration applied to a definition that lacks an output of its name always
// makes the same output: its kind and description. Every type derived from the base meets it,
// so the first output it made is remembered (its kind and a reference to its description) and
// the later ones are made of that kind and share the description, which a refinement copies
// before it changes it. A declaration whose result a copy cannot repeat (see
// vnfUnrepeatableCount) is not kept.
class VnfDeclaredOutputs {
public:
    VnfDeclaredOutputs() = default;
    VnfDeclaredOutputs(const VnfDeclaredOutputs&) = delete;
    VnfDeclaredOutputs& operator=(const VnfDeclaredOutputs&) = delete;
    ~VnfDeclaredOutputs();

    // Makes the output kept for `declaration`, named `name`, on a definition that has no output
    // of that name; whether there was one kept.
    bool makeFromKept(Node* definition, const String& name, const VnfJson& declaration);
    // After `declaration` made `made` on a definition that lacked it: keeps it unless `keep` is
    // false.
    void madeBy(const VnfJson& declaration, const Output& made, bool keep);

private:
    struct Kept {
        AttrType kind;
        DataType element;
        AttrInfo* info;  // one reference
    };
    ds::HashMap<const VnfJson*, Kept> m_made;
};

}  // namespace qm::vessa_sdk::impl
