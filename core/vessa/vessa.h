#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "core/engine/observer_system.h"
#include "core/engine/space_partition.h"
#include "core/engine/waitable_flag.h"
#include "core/solver/solver_old.h"
#include "core/vessa/sequencer.h"
#include "core/world/render_scene.h"
#include "corelib/string.h"
#include "corelib/types.h"
#include "sdk/api/node_handle.h"

namespace qm::vessa {

// The render engine core: the render context, one solver per render pass, and the sequence that
// runs them. Before a sequence it builds the render world and the space partition; it relays
// stop and abort to the solver that renders and hands its observers to every solver and to the
// partition.
//
// Lock order: `m_controlMutex` (one start, restart or solver sync at a time), then
// `m_observerMutex`, then `m_mutex`, then the sequencer's; `m_solversMutex` is held only to read
// or change the list, never while calling out.
class Vessa {
public:
    Vessa();
    virtual ~Vessa();
    Vessa(const Vessa&) = delete;
    Vessa& operator=(const Vessa&) = delete;

    // ---- Render control ----
    bool start(UpdateFlags flags, uint64 sceneHash);
    // Stops (or aborts) every solver; with `wait`, until the sequence has ended. On a render
    // thread of this core (the sequencer's, a solver's, or inside one of its notifications) it
    // only relays the request: waiting there would wait for itself.
    void stopAll(bool wait, bool abort);
    bool restartPassSolver(const String& passName, uint64 sceneHash);
    // A thread that refreshes the image of the pass's solvers; the caller joins it.
    std::thread refreshPass(const String& passName);
    bool refreshDone() const { return m_refreshDone.load(); }
    // Waits at most `timeout` for the thread of the last refreshPass to end; true when it has.
    bool waitForRefresh(std::chrono::milliseconds timeout) const {
        return m_refreshDone.waitFor(true, timeout);
    }
    bool writeImage(const String& passName, const String& path, uint64 bitDepth,
                    const String& colorSpace);

    // ---- Solvers ----
    // Stops, then matches the solver list to the scene's passes. True when a solver exists.
    bool syncSolvers();
    // False, with the reasons logged, when no beauty pass of `scene` could get a solver because
    // the kinds it needs have no maker: asked before a start copies and translates the scene.
    bool canMakeSolvers(vessa_sdk::Scene scene);
    // The solver of the pass: `existing` re-initialised, or a new one; null when the pass gets
    // none.
    std::shared_ptr<SolverOld> createSolver(vessa_sdk::Node pass,
                                            std::shared_ptr<SolverOld> existing);
    void deleteSolvers();
    vessa_sdk::Node settingsNode();

    // ---- Observers ----
    void subscribe(VessaObserver* observer);
    void unsubscribe(VessaObserver* observer);

    // ---- Modes ----
    void enableInteractive();
    void disableInteractive();
    bool interactiveEnabled();
    void enableDisplayTransform();
    void disableDisplayTransform();
    bool displayTransformEnabled() const { return m_displayTransform.load(); }

    // ---- Queries ----
    bool isRunning() const { return m_sequencer.state() == SequencerState::Running; }
    bool isStopping() const { return m_sequencer.state() == SequencerState::Stopping; }
    bool isAborting() const { return m_sequencer.state() == SequencerState::Aborting; }
    bool isDone() const { return m_sequencer.state() == SequencerState::Done; }
    bool hasFailed() const { return m_sequencer.failed(); }
    bool rebuildPartition() const { return m_rebuildPartition.load(); }
    uint64 solverCount() const;
    // Whether some solver is the main CPU solver; safe while the solvers are re-created.
    bool hasMainSolver() const;
    // Whether the calling thread must not wait for this core's sequence (see stopAll): its
    // sequencer or a solver's thread, or inside a notification of its solvers, its partition or
    // itself. Another core's render thread may wait for this one.
    bool onRenderThread() const;
    RenderScene* context() { return m_context.get(); }
    SpacePartition* spacePartition() { return m_context->spacePartition(); }
    SolverOld* beautySolver();
    SolverOld* findSolver(const String& passName);
    std::vector<SolverOld*> extraPassSolvers();

private:
    void setInteractive(bool on);
    void setDisplayTransform(bool on);
    // Builds the partition and waits for it unless `wait` is false; false when cancelled.
    bool buildSpacePartition(SpacePartition& partition, bool wait);
    void handCompanions(SpacePartition& partition);
    // The nice change of the scene's priority, when the host enabled priorities.
    std::optional<int> niceChange();
    bool inGpuMode();
    std::shared_ptr<SolverOld> findShared(const String& passName) const;
    // The solver of the named pass in the list, with `m_solversMutex` held.
    const std::shared_ptr<SolverOld>* solverNamed(const String& passName) const;
    // With `m_solversMutex` held, whenever the list changes or a start may follow edits of the
    // render copy's passes: the beauty solver is then looked up anew.
    void solversChanged() { ++m_solversGeneration; }
    SolverList extraPassShared();
    SolverList snapshot() const;
    // Finalises and drops the solvers; the last holder deletes each.
    static void dropSolvers(SolverList solvers);
    void subscribeAll(SolverOld& solver);

    Sequencer m_sequencer;
    mutable std::mutex m_solversMutex;
    SolverList m_solvers;
    // The beauty solver as last found by its pass's name, under `m_solversMutex`: current while
    // `m_beautyGeneration` equals `m_solversGeneration`. Viewport queries ask for it per mouse
    // move, and the lookup through the settings costs more than the pick's ray.
    uint64 m_solversGeneration = 0;
    uint64 m_beautyGeneration = ~uint64(0);
    SolverOld* m_beauty = nullptr;
    std::unique_ptr<RenderScene> m_context;
    std::mutex m_mutex;
    bool m_interactive = false;
    bool m_interactiveChanged = false;
    std::atomic<bool> m_displayTransform{false};
    std::atomic<bool> m_rebuildPartition{false};
    WaitableFlag m_refreshDone{false};
    // The priority of the last sequence started by `start`, kept by restarts.
    std::optional<int> m_niceChange;
    ObserverSystem m_observers;
    std::recursive_mutex m_observerMutex;
    std::recursive_mutex m_controlMutex;
};

}  // namespace qm::vessa
