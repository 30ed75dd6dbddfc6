#pragma once

#include "corelib/export.h"
#include "corelib/string.h"
#include "sdk/api/interfaces/forward_types.h"

namespace qm::vessa_sdk {

// Implemented by hosts that want to hear of a node's changes; subscribed with INode::subscribe,
// never owned by the node. The handlers run on the changing thread under the node's recursive
// lock, so a handler may subscribe and unsubscribe on the same node. Every handler does nothing
// unless overridden.
class QM_API NodeObserver {
public:
    virtual void onRemoved() {}
    // Not sent by the node itself.
    virtual void onRenamed(const String& /*name*/) {}
    virtual void onConverted(const Node& /*converted*/) {}
    virtual void onInputChanged(const Input& /*input*/) {}
    virtual void onInputConnected(const Input& /*input*/) {}
    virtual ~NodeObserver() = default;
};

}  // namespace qm::vessa_sdk
