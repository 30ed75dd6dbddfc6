#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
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
#include "core/world/moves.h"
#include "corelib/log.h"
#include "corelib/ref_counted.h"
#include "corelib/typed_vectors.h"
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
// `m_filterLock` and `m_copyLock` are held alone; `m_sceneLock` is taken alone or inside
// `m_startStopLock`, and nothing is taken while it is held. `m_observerLock` is held only
// for the list and the calls under way: observers are always called outside every lock of the
// engine but the image buffers' and `m_startStopLock` (which host edits and queries never take).
// The host scene's locks come before `m_renderSceneLock`, which the mirror takes inside the
// scene's notifications: nothing holding it calls into the host's scene, but the merge over a
// shared render copy (the host's scene itself), which the mirror leaves alone.
class Engine : public RefCounted, public SceneObserver, public vessa::VessaObserver {
public:
    Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The release that ends the engine on one of its own threads (a service thread, a render
    // thread of its core) or inside a call of its observers would make the end wait for that
    // very thread: the end moves to a new thread, and finishes once that call has returned.
    void decRef() override;

    static int64 instanceCount();

    // ---- Observers ----
    bool subscribe(EngineObserver* observer);
    // Both return once no call of a removed observer runs on another thread and none can begin,
    // so the host may destroy it next. They wait only for the calls of the observers they remove,
    // never for the calling thread's own, nor for a thread that is itself unsubscribing from
    // inside a call (which may be waiting for this one).
    bool unsubscribe(EngineObserver* observer);
    bool unsubscribeAll();
    // Calls `call` on each observer subscribed when the notification began, in subscription
    // order, outside every lock; an observer unsubscribed meanwhile is skipped, and nothing is
    // called once destruction began.
    void notify(const std::function<void(EngineObserver&)>& call);

    // ---- Loading and render control ----
    // Not on a thread of this engine (a service thread, or a render thread of its core, as in
    // one of its render notifications): there start and both loads fail with an error, since
    // they wait for the render that is notifying. A failure tells the observers why (`onError`).
    bool loadScene(Scene scene);
    bool loadScene(String path, SceneProgress* progress);
    bool start();
    // On a thread of this engine these only request: they never wait there. Always true.
    bool stop(bool wait, bool abort);
    bool pause(bool wait, bool abort);
    // True when the engine was paused; the merge restarts the render. On a thread of this engine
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

    // ---- Viewport queries ----
    // Each holds the start/stop lock, so that no merge replaces the world or the solvers under
    // it, and answers as over empty background while no beauty solver has a camera and a world.
    Node pickInstance(int x, int y);
    Node pickMaterial(int x, int y);
    uint64 pickInstanceAndMaterial(Node& instance, Node& material, String& name, int x, int y);
    float pickCameraDistance(int x, int y);
    bool generateRay(math::Vec3f& origin, math::Vec3f& direction, int x, int y);
    float projectNearestRayPointToPivotAxis(math::Vec3f pivot, math::Vec3f axis, int x, int y);
    void instancesBoundingBoxes(math::Vec3f& min, math::Vec3f& max, const ds::UInt64Vector& keys);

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
    // Never waits for a load or a start under way.
    Scene scene() const;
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
    // Waits while a merge reads the host's inputs, which the group edits.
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
    // asks for a beauty refresh. While the copy is being read (`m_readingCopy`) the edit is
    // recorded for the next merge instead.
    void mirror(const Input& input, Scene copy, bool refresh);
    // Marks or clears the render copy as being read, with no mirror under way.
    void setReadingCopy(bool reading);
    // Empties the records and the scatter-tracking state before another scene or render.
    void resetChangeTracking();
    // Takes the render context's scene as the render copy the engine's threads use.
    void publishRenderCopy(const Scene& host);
    // Whether the watcher's checks may run now.
    bool watchGateOpen();
    // The merge thread's task: applies the records to the render copy, updates the render world
    // and restarts the render. True while records must wait (an event group is open).
    bool mergeChanges();
    // Whether a merge has something to do: records, a resume, or changed watched files.
    bool mergeDue();
    bool fileChangesWaiting();
    void mergeWaitingChanges();
    // Applies the records to the render copy under the render-scene lock, which is let go at
    // each progress report; answers the render-copy nodes whose "xform" the records moved, and
    // whether that was all they did.
    vessa::Moves applyChanges(const std::vector<ChangeRecord>& records, const TrackedState& tracked,
                              Scene copy, vessa::UpdateFlags& flags);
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
    // Whether the calling thread works for this engine, and so must not wait for its render: a
    // task of its service threads, or a render thread of its core (one inside its core's
    // notifications among them). Another engine's thread is a host thread to this one, and so is
    // a host thread that hears a notification of its own call.
    bool onOwnThread() const;
    // Whether this thread is inside a call of this engine's observers.
    bool callingHere();
    // Runs `task` as the engine's own work.
    ServiceThread::Task ownTask(std::function<bool()> task);
    // Logs the refusal of `what` and answers true on a thread of the engine.
    bool refusedInsideNotification(const char* what);
    // Tells the observers why an operation failed: each error this thread logged since
    // `reasons` began, after logging `unlogged` when there was none.
    void tellFailure(const LogCallScope& reasons, const char* unlogged = nullptr);
    // Stops the core; the observers hear of it in interactive mode, whose solvers do not.
    void stopCore(bool wait, bool abort);
    // Stops the render and forgets its solvers and images before another scene comes in.
    void unload();
    // Makes `scene` the engine's scene, observed by the engine.
    void adopt(Scene scene);
    // Hands the render context its copy of `scene` (the scene itself when shared).
    bool giveRenderCopy(Scene scene);
    bool createSolvers(uint64 key);
    // The start's steps over the render copy: copy, input paths, solvers, render world.
    bool startWithCopy(uint64 key, bool interactive, const LogCallScope& reasons);
    // What tells a render's samples apart: 0 in interactive mode, else the scene's hash.
    uint64 sceneKey();
    // Ends a start that failed: not running, and the observers hear why and that nothing
    // renders.
    bool failStart(const LogCallScope& reasons, const char* unlogged = nullptr);
    // One observer call of `notify`; false once the engine's end has begun, after which the
    // caller touches nothing of the engine.
    bool callObserver(EngineObserver* observer, const std::function<void(EngineObserver&)>& call);
    // Waits, with `lock` on `m_observerLock`, until no other thread calls `observer` (every
    // observer when null); see unsubscribe.
    void waitForCalls(std::unique_lock<std::mutex>& lock, const EngineObserver* observer);
    bool mustWaitFor(const EngineObserver* observer, std::thread::id self, bool inCall) const;

    // An observer call under way.
    struct ObserverCall {
        EngineObserver* observer;
        std::thread::id thread;
        bool operator==(const ObserverCall&) const = default;
    };

    // Counts the engine from its first member to its last, so a count of 0 means every engine
    // has gone completely.
    struct Counted {
        Counted();
        ~Counted();
    } m_counted;
    std::atomic<int32> m_fileWatcher{0};
    // Guards the handle `m_scene` and `m_otherScenes`; `m_scene` is replaced under the start/stop
    // lock as well, so that a load or start reads it without this lock.
    mutable std::mutex m_sceneLock;
    Scene m_scene;
    std::vector<Scene> m_otherScenes;
    std::unique_ptr<vessa::Vessa> m_core;
    std::vector<EngineObserver*> m_observers;
    ImageBuffers m_images;
    std::atomic<bool> m_shuttingDown{false};
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_paused{false};
    std::atomic<bool> m_resumePending{false};
    // Waited for by the merge, and by the host's event groups while the merge reads their edits.
    vessa::WaitableFlag m_merging{false};
    // Part of a merge: from its start until it has read the host's edits.
    vessa::WaitableFlag m_readingEdits{false};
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
    // Set, under the render-scene lock, while a start or a merge's update and restart read the
    // render copy without that lock (they call the host meanwhile): edits that would be mirrored
    // are recorded for the next merge instead, so nothing writes the copy as it is read.
    std::atomic<bool> m_readingCopy{false};
    FileWatcher m_files;
    std::mutex m_observerLock;
    // Signalled when an observer call ends or a thread inside a call begins to wait for others.
    std::condition_variable m_callsChanged;
    std::vector<ObserverCall> m_calls;
    // Threads inside an observer call that wait in unsubscribe for other threads' calls.
    std::vector<std::thread::id> m_waitingInCall;
    std::recursive_mutex m_startStopLock;
    std::unique_ptr<ServiceThread> m_mergeThread;
    std::unique_ptr<ServiceThread> m_deliveryThread;
    std::unique_ptr<ServiceThread> m_refreshThread;
    std::unique_ptr<ServiceThread> m_watchThread;
};

}  // namespace qm::vessa_sdk::impl
