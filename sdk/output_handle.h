#pragma once

#include "corelib/export.h"
#include "corelib/ref_counted.h"
#include "sdk/interfaces/i_output.h"

namespace qm::vessa_sdk {

// The host's handle of a node's output: one counted reference to it, or none.
class QM_API Output : public RefersTo<interfaces::IOutput> {
public:
    using RefersTo::RefersTo;
};

}  // namespace qm::vessa_sdk
