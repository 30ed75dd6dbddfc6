#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "core/solver/solver_old.h"
#include "core/world/render_context.h"
#include "corelib/types.h"

namespace qm::vessa {

enum class SequencerState : uint8 { Running, Stopping, Aborting, Done };

using SolverList = std::vector<std::shared_ptr<SolverOld>>;

// Runs solvers one after another on a thread of its own and relays stop and abort requests to
// the one that renders. After a relayed request, or a failure, the rest of the sequence is
// skipped. The sequence keeps its solvers alive until it ends. Its thread sleeps while a solver
// renders: the solver's end and each request wake it.
class Sequencer {
public:
    Sequencer() = default;
    // Asks a running sequence to stop and waits for it.
    ~Sequencer();
    Sequencer(const Sequencer&) = delete;
    Sequencer& operator=(const Sequencer&) = delete;

    // Waits for the previous sequence (asking it to abort), then starts one over `solvers`, with
    // `first` in front unless already in the list. `niceChange`, when set, is applied by the
    // sequencer thread to itself. True while the sequence runs; false when there is nothing to
    // run or it has already ended.
    bool start(std::shared_ptr<SolverOld> first, SolverList solvers, RenderContext* world,
               uint64 sceneHash, std::optional<int> niceChange);
    // Raises the request flags of the sequence: the loop relays them to the solver that renders
    // and runs no further solver.
    void request(bool abort);
    // Joins the sequencer thread on a joiner thread, so that a later start need not wait for it.
    void reap();
    // Waits until no sequence runs.
    void waitUntilDone() const;
    // Whether the calling thread is the sequencer thread or the main thread of a solver of the
    // running sequence: it must not wait for the sequence.
    bool isRenderThread() const;

    SequencerState state() const { return m_state.load(); }
    bool failed() const { return m_failed.load(); }

private:
    void loop(SolverList solvers, std::optional<int> niceChange);
    // Runs one solver to its end, relaying the requests that arrive meanwhile.
    void runSolver(SolverOld& solver);
    void joinThreads();
    // The end of a sequence, told to every thread that waits for it.
    void markDone();

    RenderContext* m_world = nullptr;
    uint64 m_sceneHash = 0;
    std::atomic<SequencerState> m_state{SequencerState::Done};
    std::atomic<bool> m_stopRequested{false};
    std::atomic<bool> m_abortRequested{false};
    std::atomic<bool> m_failed{false};
    // Signalled whenever the state becomes Done: a stop waits for it instead of polling.
    mutable std::mutex m_doneMutex;
    mutable std::condition_variable m_done;
    // Guards the two thread handles and the start of a sequence.
    std::mutex m_mutex;
    std::thread m_thread;
    std::thread m_joiner;
    // The threads of the running sequence that must not wait for it, and the solver it runs.
    mutable std::mutex m_renderThreadsMutex;
    std::vector<std::thread::id> m_renderThreads;
    SolverOld* m_current = nullptr;
};

}  // namespace qm::vessa
