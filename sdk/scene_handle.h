#pragma once

#include "corelib/export.h"
#include "corelib/ref_counted.h"
#include "sdk/interfaces/i_scene.h"

namespace qm::vessa_sdk {

// The host's handle of a scene document: one counted reference to it, or none.
class QM_API Scene : public RefersTo<interfaces::IScene> {
public:
    using RefersTo::RefersTo;
};

}  // namespace qm::vessa_sdk
