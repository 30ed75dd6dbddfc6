#pragma once

#include "corelib/export.h"
#include "corelib/ref_counted.h"
#include "sdk/interfaces/i_input.h"

namespace qm::vessa_sdk {

// The host's handle of an input: one counted reference to it, or none.
class QM_API Input : public RefersTo<interfaces::IInput> {
public:
    using RefersTo::RefersTo;
};

}  // namespace qm::vessa_sdk
