/*
 * Remembers, per declaration, what is needed to make its output again on another definition.
 * madeBy() fills the table and makeFromKept() reads it; the key is the declaration's address, so
 * the parsed document must stay in place meanwhile.
 */
#include "sdk/defs/vnf_declared_outputs.h"

#include "sdk/model/node.h"
#include "sdk/model/output.h"
#include "sdk/values/attr_info.h"

namespace qm::vessa_sdk::impl {

VnfDeclaredOutputs::~VnfDeclaredOutputs() {
    m_made.forEach([](const auto& entry) {
        if (entry.value.info) entry.value.info->decRef();
    });
}

bool VnfDeclaredOutputs::makeFromKept(Node* definition, const String& name,
                                      const VnfJson& declaration) {
    const auto* kept = m_made.find(&declaration);
    if (!kept) return false;
    // A buffer output is made from its element type, any other from its kind alone.
    interfaces::IOutput* made = kept->value.kind == AttrType_Buffer
                                    ? definition->defineOutput(name, kept->value.element)
                                    : definition->createOutput(name, kept->value.kind);
    if (!made) return false;
    static_cast<Output*>(made)->setAttrInfo(kept->value.info);
    return true;
}

void VnfDeclaredOutputs::madeBy(const VnfJson& declaration, const Output& made, bool keep) {
    if (!keep || m_made.find(&declaration)) return;
    auto* info = static_cast<AttrInfo*>(made.attrInfo());
    // The description may be null; otherwise this is the reference the destructor gives back.
    if (info) info->incRef();
    m_made.set(&declaration, Kept{made.type(), made.bufferType(), info});
}

}  // namespace qm::vessa_sdk::impl
