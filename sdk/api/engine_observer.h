#pragma once

#include "corelib/export.h"
#include "corelib/string.h"
#include "sdk/api/image.h"
#include "sdk/api/progress.h"
#include "sdk/api/scene_handle.h"

namespace qm::vessa_sdk {

// Implemented by hosts that follow an engine; subscribed with Engine::subscribe, never owned by
// the engine. Every handler does nothing unless overridden. The pixels of an image handed to
// onImage belong to the engine and stay put only until the handler returns: copy what you keep.
struct QM_API EngineObserver {
    EngineObserver() = default;
    EngineObserver(const EngineObserver&) = default;
    EngineObserver& operator=(const EngineObserver&) = default;

    virtual void onSceneLoaded(Scene scene);
    virtual void onSceneUnloaded(Scene scene);
    virtual void onStarting();
    virtual void onStarted(String pass);
    virtual void onStatus(String pass, String status);
    virtual void onError(String pass, String message);
    virtual void onProgress(String pass, Progress progress);
    virtual void onImage(String pass, Image image);
    virtual void onStopping(String pass);
    // An empty pass name ends a whole render (an interactive one, or one that could not start).
    virtual void onStopped(String pass);
    virtual void doEvents();
    virtual ~EngineObserver();
};

}  // namespace qm::vessa_sdk
