#pragma once

#include "corelib/string.h"
#include "sdk/api/image.h"
#include "sdk/api/progress.h"

namespace qm::vessa {

// What the engine core, its solvers and its space partition report during a render. Every call
// names the pass it concerns by the pass node's name (empty for the core's own steps), so one
// observer can follow several passes; each observer receives its own handles. Observers are owned
// elsewhere: nothing deletes them through this interface.
struct VessaObserver {
    virtual void onStart(String pass) = 0;
    virtual void onStatus(String pass, String status) = 0;
    virtual void onError(String pass, String message) = 0;
    virtual void onProgress(String pass, vessa_sdk::Progress progress) = 0;
    virtual void onImage(String pass, vessa_sdk::Image image) = 0;
    // Sent by no one; it keeps the later operations in their slots.
    virtual void onReserved(String /*pass*/) {}
    virtual void onStopRequest(String pass) = 0;
    virtual void onAbortRequest(String pass) = 0;
    virtual void onEnd(String pass) = 0;
    // Called by the core while it waits for the space partition.
    virtual void doEvents() = 0;

protected:
    ~VessaObserver() = default;
};

}  // namespace qm::vessa
