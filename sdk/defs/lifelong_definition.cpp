/*
 * Walks a node definition and marks the counted records and strings it shares as lifelong. The
 * public function goes through texts, entry points, type, bases, inputs and outputs; the local
 * overloads handle an attribute description, which may be null, and an input together with its
 * elements at any depth.
 */
#include "sdk/defs/lifelong_definition.h"

#include "corelib/string_impl.h"
#include "sdk/model/input.h"
#include "sdk/model/output.h"
#include "sdk/values/attr_info.h"

namespace qm::vessa_sdk::impl {

namespace {

void makeLifelong(interfaces::IAttrInfo* info) {
    if (info) static_cast<AttrInfo*>(info)->makeLifelong();
}

void makeLifelong(const Input& input) {
    makeLifelong(input.attrInfo());
    qm::impl::makeLifelong(input.nameText().text());
    for (uint64 i = 0; i < input.elementCount(); ++i) makeLifelong(*input.element(i));
}

}  // namespace

void makeLifelong(const Node& definition) {
    if (definition.m_texts) definition.m_texts->makeLifelong();
    // Tests the member instead of calling entryPoints(), which answers for an unbound node with a
    // record shared by all of them.
    if (definition.m_entryPoints) definition.m_entryPoints->makeLifelong();
    qm::impl::makeLifelong(definition.type());
    const StringVector bases = definition.bases();
    qm::impl::makeLifelong(bases);
    for (const String& base : bases) qm::impl::makeLifelong(base);
    for (uint64 i = 0; i < definition.inputCount(); ++i) makeLifelong(*definition.storedInput(i));
    definition.shareInputsForGood();
    for (uint64 i = 0; i < definition.outputCount(); ++i) {
        const Output& output = *definition.outputByIndex(i);
        makeLifelong(output.attrInfo());
        qm::impl::makeLifelong(output.nameText());
    }
}

}  // namespace qm::vessa_sdk::impl
