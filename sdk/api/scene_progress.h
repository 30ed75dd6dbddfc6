#pragma once

#include "corelib/export.h"
#include "corelib/string.h"

namespace qm::vessa_sdk {

// Implemented by hosts that want to follow a long scene operation (reading, writing); handed to
// the operation by address and never owned by it. A fraction below 0 means "busy, amount
// unknown".
class QM_API SceneProgress {
public:
    virtual void onProgress(String /*message*/, double /*fraction*/) {}
    virtual ~SceneProgress() = default;
};

}  // namespace qm::vessa_sdk
