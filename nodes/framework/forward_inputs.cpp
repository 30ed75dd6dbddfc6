#include "nodes/framework/forward_inputs.h"

#include "sdk/api/output_handle.h"

namespace qm::vessa_sdk::nodes {

void forwardInputs(Node material, Node generated) {
    if (!material || !generated || material == generated) return;
    for (const Input& source : material.inputs()) {
        const String name = source.name();
        if (!generated.hasInput(name, source.type())) continue;
        Input target = generated.input(name);
        if (target == source || target.isArray(AttrType_Null) || target.isObject()) continue;
        forwardInput(target, source);
    }
}

void forwardInput(Input target, Input source) {
    if (!target || !source || target == source) return;
    // The value as the source reads through its connection, without a context.
    switch (source.type()) {
#define VESSA_NODES_FORWARD_VALUE(Word, Type)             \
    case AttrType_##Word:                                 \
        target.set##Word(source.as##Word(true, nullptr)); \
        break;
        VESSA_SDK_TYPED_VALUES(VESSA_NODES_FORWARD_VALUE)
#undef VESSA_NODES_FORWARD_VALUE
        default:
            break;
    }
    // An empty output disconnects, so the target always ends with the source's connection state;
    // with neither connected there is nothing to change.
    if (source.connected() || target.connected()) target.connect(source.output());
}

}  // namespace qm::vessa_sdk::nodes
