#pragma once

#include "corelib/export.h"
#include "corelib/ref_counted.h"
#include "corelib/string.h"
#include "corelib/types.h"
#include "sdk/api/engine_observer.h"
#include "sdk/api/scene_handle.h"
#include "sdk/api/scene_progress.h"

namespace qm::vessa_sdk {

// The host's handle of a render engine: the scene it renders, its observers, its modes and its
// state. Copies share one engine, which ends with its last handle; an engine's end never waits
// for, nor calls, an observer.
class QM_API Engine : public RefersTo<IRefCounted> {
public:
    // A new engine with an empty scene and its service threads running.
    Engine();
    Engine(const Engine& other) = default;
    Engine& operator=(const Engine& other) = default;
    ~Engine() override;

    // Engine implementations alive in the process.
    static int64 instanceCount();
    // The renderer's version, "major.minor.patch.build".
    static String version();
    // The build time in seconds since 1970-01-01 00:00:00 UTC.
    static uint64 buildDate();

    Scene scene() const;

    // ---- Loading and render control ----
    // These wait for the render, so from inside a notification on a thread of the engine they
    // fail with an error; the notifications they send themselves may call back.
    // Renders the host's scene object (or, without the shared-scene marker, a copy of it).
    bool loadScene(Scene scene);
    // A new scene with every node definition, read from the file.
    bool loadScene(String path, SceneProgress* progress = nullptr);
    bool start();
    // Always true. From inside a notification they only ask, and never wait.
    bool stop(bool wait = true, bool abort = false);
    bool abort(bool wait = true);
    bool pause(bool wait = true, bool abort = false);
    // True when the engine was paused.
    bool resume();
    // Further scenes whose edits the engine follows.
    bool subscribeTo(Scene scene);
    bool unsubscribeFrom(Scene scene);

    // ---- Observers ----
    // False when the observer is already subscribed; it is called once per notification.
    bool subscribe(EngineObserver* observer);
    bool unsubscribe(EngineObserver* observer);
    bool unsubscribeAll();

    // ---- Modes ----
    void enableInteractiveMode();
    void disableInteractiveMode();
    void enableDisplayTransform();
    void disableDisplayTransform();
    void enableFileWatcher();
    void disableFileWatcher();

    // ---- State ----
    bool rendering() const;
    bool stopping() const;
    bool aborting() const;
    bool stopped() const;
    bool failed() const;
    bool running() const;
    bool paused() const;
    bool interactiveModeEnabled() const;
    bool displayTransformEnabled() const;
    bool fileWatcherEnabled() const;
};

}  // namespace qm::vessa_sdk
