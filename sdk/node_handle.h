#pragma once

#include "corelib/export.h"
#include "corelib/ref_counted.h"
#include "sdk/interfaces/i_node.h"

namespace qm::vessa_sdk {

// The host's handle of a node: one counted reference to it, or none.
class QM_API Node : public RefersTo<interfaces::INode> {
public:
    using RefersTo::RefersTo;
};

}  // namespace qm::vessa_sdk
