#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <vector>

#include "core/engine/vessa_observer.h"
#include "core/engine/waitable_flag.h"
#include "core/sdk_engine/change_classification.h"
#include "core/sdk_engine/change_record.h"
#include "core/sdk_engine/file_watcher.h"
#include "core/sdk_engine/image_buffers.h"
#include "core/sdk_engine/mesh_dependents.h"
#include "core/sdk_engine/service_thread.h"
#include "core/vessa/vessa.h"
#include "corelib/ref_counted.h"
#include "sdk/api/engine_observer.h"
#include "sdk/api/handle_vectors.h"
#include "sdk/api/scene_handle.h"
#include "sdk/api/scene_observer.h"
#include "sdk/api/scene_progress.h"

namespace qm::vessa_sdk::impl {

// What a host's Engine handle refers to: the scene, the render core, the host's observers, the
// latest image of each pass and four service threads (merge, delivery, refresh, watch).
//
// Lock order where two are held: `m_startStopLock` before `m_renderSceneLock` before
// `m_observerLock`; the image buffers' lock before `m_observerLock` (delivery). `m_changeLock`,
// `m_filterLock` and `m_copyLock` are held alone. `m_observerLock` is held only to copy the list:
// observers are always called outside every lock of the engine but the image buffers'. The host
// scene's locks come before `m_renderSceneLock`, which the mirror takes inside the scene's
// notifications: nothing holding it calls into the host's scene, but the merge over a shared
// render copy (the host's scene itself), which the mirror leaves alone.
class Engine : public RefCounted, public SceneObserver, public vessa::VessaObserver {
public:
    Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The last release on a thread of the engine (a service thread, or a render thread inside a
    // notification) would make the engine wait for that thread: the end moves to a new thread.
    void decRef() override;

    static int64 instanceCount();

    // ---- Observers ----
    bool subscribe(EngineObserver* observer);
    // Both return once no other thread is still calling a removed observer, so the host may
    // destroy it next; inside a notification they return at once (the call may not wait for
    // itself).
    bool unsubscribe(EngineObserver* observer);
    bool unsubscribeAll();
    // Calls `call` on a copy of the observer list, outside the lock, in subscription order;
    // nothing once destruction began.
    void notify(const std::function<void(EngineObserver&)>& call);

    // ---- Loading and render control ----
    // Only on a host thread: from a notification on a thread of the engine (a service thread,
    // or a render thread inside the core's notification) start and both loads fail with an
    // error, since they wait for the render that is notifying.
    bool loadScene(Scene scene);
    bool loadScene(String path, SceneProgress* progress);
    bool start();
    // On a thread of the engine these only request: they never wait there. Always true.
    bool stop(bool wait, bool abort);
    bool pause(bool wait, bool abort);
    // True when the engine was paused; the merge restarts the render. On a thread of the engine
    // it only requests, as stop and pause do.
    bool resume();
    // Copies the host's inputs of the pass into the render copy, then restarts that pass alone.
    bool reRender(String pass);
    // Further scenes whose edits the engine follows; its end unsubscribes it from them.
    bool subscribeTo(Scene scene);
    bool unsubscribeFrom(Scene scene);

    // ---- Output ----
    bool writeImage(String pass, String path, uint64 bitDepth, String colorSpace) {
        return m_core->writeImage(pass, path, bitDepth, colorSpace);
    }

    // ---- Change-tracking filter ----
    // The nodes whose input changes are followed; an empty list follows every node.
    void setFilter(const NodeVector& nodes);
    bool tracked(const Node& node);

    // ---- Modes ----
    // Over a render under way each pauses it, changes the core and resumes, so the merge
    // restarts the render in the new mode.
    void enableInteractiveMode();
    void disableInteractiveMode();
    bool interactiveModeEnabled() { return m_core->interactiveEnabled(); }
    void enableDisplayTransform();
    void disableDisplayTransform();
    bool displayTransformEnabled() const { return m_core->displayTransformEnabled(); }
    void setFileWatcher(bool on) { m_fileWatcher.exchange(on ? 1 : 0); }
    bool fileWatcherEnabled() const { return m_fileWatcher.load() > 0; }

    // ---- State ----
    vessa::Vessa& core() { return *m_core; }
    const vessa::Vessa& core() const { return *m_core; }
    Scene scene();
    bool running() const { return m_running.load(); }
    bool paused() const { return m_paused.load(); }
    ImageBuffers& imageBuffers() { return m_images; }

    // ---- Interactive edits ----
    // The host's edits: ignored, mirrored into the render copy, refreshed in the beauty image,
    // or recorded for the merge.
    void onNodeAdded(Node node) override;
    void onNodeRemoved(Node node) override;
    void onInputAdded(Input input) override;
    void onInputRemoved(Input input) override;
    void onInputChanged(Input input) override;
    void onInputConnected(Input input) override;
    // Waits for a merge under way: the merge reads the host's inputs, which the group edits.
    void onBeginEventGroup() override;
    void onEndEventGroup() override { --m_eventGroupDepth; }
    void onBeginUndoGroup() override { ++m_undoGroupDepth; }
    void onEndUndoGroup() override { --m_undoGroupDepth; }
    // The scene the render context renders: the host's own when shared, else its clone.
    Scene renderCopy();
    FileWatcher& fileWatcher() { return m_files; }
    // Record-outcome notifications since the last merge, coalesced ones included.
    int64 pendingChanges() const { return m_pendingChanges.load(); }
    int64 refreshRequests() const { return m_refreshRequests.load(); }
    uint64 waitingChanges();
    // The scatter-tracking state a merge would read now.
    std::shared_ptr<const TrackedState> trackedState();

    // ---- The core's notifications ----
    void onStart(String pass) override;
    void onStatus(String pass, String status) override;
    void onError(String pass, String message) override;
    void onProgress(String pass, Progress progress) override;
    void onImage(String pass, Image image) override;
    void onStopRequest(String pass) override;
    void onAbortRequest(String pass) override;
    void onEnd(String pass) override;
    void doEvents() override;

private:
    ~Engine() override;
    // Whether edits are recorded: solvers exist, the engine runs and the mode is interactive.
    bool trackingLive();
    void record(ChangeRecord record);
    void recordInputChange(const Input& input);
    // Counts a change of an input whose record still waits; false when none waits.
    bool coalesced(const Input& input);
    // Copies the edit into the render copy; with `refresh` also prepares its node again and
    // asks for a beauty refresh.
    void mirror(const Input& input, Scene copy, bool refresh);
    // Empties the records and the scatter-tracking state before another scene or render.
    void resetChangeTracking();
    // Takes the render context's scene as the render copy the engine's threads use.
    void publishRenderCopy(const Scene& host);
    // Whether the watcher's checks may run now.
    bool watchGateOpen();
    // The merge thread's task: applies the records to the render copy, updates the render world
    // and restarts the render. True while records must wait (an event group is open).
    bool mergeChanges();
    void mergeWaitingChanges();
    void applyChange(const ChangeRecord& record, const TrackedState& tracked, Scene copy,
                     const MergeContext& context, MeshDependents& dependents,
                     vessa::UpdateFlags& flags);
    void applyInputChanged(const ChangeRecord& record, const TrackedState& tracked, Scene copy,
                           const MergeContext& context, MeshDependents& dependents,
                           vessa::UpdateFlags& flags);
    // The refresh thread's task: regenerates the beauty image while no merge is pending.
    bool refreshImages();
    // Runs a mode change over a render under way as pause, change, resume.
    void changeMode(const std::function<void()>& change);
    // Hands every buffered image to the observers; the delivery thread's task. False when
    // nothing was pending, so the thread sleeps until the next image.
    bool deliverImages();
    // Whether the calling thread is one of the engine's: a service thread, or a render thread
    // inside the core's notification.
    static bool onEngineThread();
    // Logs the refusal of `what` and answers true on a thread of the engine.
    static bool refusedInsideNotification(const char* what);
    // Stops the core; the observers hear of it in interactive mode, whose solvers do not.
    void stopCore(bool wait, bool abort);
    // Stops the render and forgets its solvers and images before another scene comes in.
    void unload();
    // Makes `scene` the engine's scene, observed by the engine.
    void adopt(Scene scene);
    // Hands the render context its copy of `scene` (the scene itself when shared).
    bool giveRenderCopy(Scene scene);
    bool createSolvers(uint64 key);
    // What tells a render's samples apart: 0 in interactive mode, else the scene's hash.
    uint64 sceneKey();
    // Ends a start that failed: not running, and the observers hear that nothing renders.
    bool failStart();
    // Waits for the observer calls of other threads to end.
    void waitForCalls();

    // Counts the engine from its first member to its last, so a count of 0 means every engine
    // has gone completely.
    struct Counted {
        Counted();
        ~Counted();
    } m_counted;
    std::atomic<int32> m_fileWatcher{0};
    Scene m_scene;
    std::vector<Scene> m_otherScenes;
    std::unique_ptr<vessa::Vessa> m_core;
    std::vector<EngineObserver*> m_observers;
    ImageBuffers m_images;
    std::atomic<bool> m_shuttingDown{false};
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_paused{false};
    std::atomic<bool> m_resumePending{false};
    // Waited for by the host's event groups and by the merge.
    vessa::WaitableFlag m_merging{false};
    vessa::WaitableFlag m_refreshing{false};
    std::atomic<bool> m_mergeFailed{false};
    std::atomic<int64> m_pendingChanges{0};
    std::atomic<int64> m_refreshRequests{0};
    std::atomic<int64> m_eventGroupDepth{0};
    std::atomic<int64> m_undoGroupDepth{0};
    std::mutex m_changeLock;
    ChangeRecords m_changes;
    // Replaced whole on a rebuild, so a merge reading its copy never sees one half-built.
    std::shared_ptr<const TrackedState> m_trackedState = std::make_shared<TrackedState>();
    std::mutex m_filterLock;
    NodeVector m_filter;
    std::mutex m_copyLock;
    Scene m_renderCopy{nullptr};
    std::atomic<bool> m_sharedCopy{false};
    // Held while the render copy changes.
    std::recursive_mutex m_renderSceneLock;
    FileWatcher m_files;
    std::mutex m_observerLock;
    // Held shared while observers are called.
    std::shared_mutex m_callLock;
    std::recursive_mutex m_startStopLock;
    std::unique_ptr<ServiceThread> m_mergeThread;
    std::unique_ptr<ServiceThread> m_deliveryThread;
    std::unique_ptr<ServiceThread> m_refreshThread;
    std::unique_ptr<ServiceThread> m_watchThread;
};

}  // namespace qm::vessa_sdk::impl
