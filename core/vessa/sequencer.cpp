#include "core/vessa/sequencer.h"

#include <algorithm>

#include "core/vessa/process_priority.h"

namespace qm::vessa {

Sequencer::~Sequencer() {
    request(false);
    const std::lock_guard lock(m_mutex);
    joinThreads();
}

void Sequencer::joinThreads() {
    if (m_joiner.joinable()) m_joiner.join();
    if (m_thread.joinable()) m_thread.join();
}

bool Sequencer::start(std::shared_ptr<SolverOld> first, SolverList solvers, RenderContext* world,
                      uint64 sceneHash, std::optional<int> niceChange) {
    // A sequence still running is aborted: the new one replaces it.
    request(true);
    const std::lock_guard lock(m_mutex);
    joinThreads();
    m_world = world;
    m_sceneHash = sceneHash;
    m_stopRequested = false;
    m_abortRequested = false;
    m_failed = false;
    markDone();
    if (first && std::find(solvers.begin(), solvers.end(), first) == solvers.end())
        solvers.insert(solvers.begin(), std::move(first));
    if (solvers.empty()) return false;
    // Running from here on: a host's refresh or write no longer acts on the solver itself.
    for (const std::shared_ptr<SolverOld>& solver : solvers) solver->markRunning();
    m_state = SequencerState::Running;
    const SolverList marked = solvers;
    try {
        m_thread = std::thread(&Sequencer::loop, this, std::move(solvers), niceChange);
    } catch (...) {
        // No thread, no sequence: the caller gets the system's error.
        for (const std::shared_ptr<SolverOld>& solver : marked) solver->markIdle();
        markDone();
        throw;
    }
    // Started, even when the thread has already run a short sequence to its end: reading the
    // state here would call that start a failure.
    return true;
}

void Sequencer::loop(SolverList solvers, std::optional<int> niceChange) {
    {
        const std::lock_guard lock(m_renderThreadsMutex);
        m_renderThreads.assign(1, std::this_thread::get_id());
    }
    // Set here, on the sequencer thread itself, so that the solvers' threads inherit it and the
    // host's threads keep theirs.
    if (niceChange) applyNiceChange(*niceChange);
    m_state = SequencerState::Running;
    for (const std::shared_ptr<SolverOld>& solver : solvers) {
        // A solver the sequence skips is no longer waiting to run.
        if (m_failed || m_stopRequested || m_abortRequested) {
            solver->markIdle();
            continue;
        }
        {
            const std::lock_guard lock(m_renderThreadsMutex);
            m_current = solver.get();
        }
        runSolver(*solver);
        {
            const std::lock_guard lock(m_renderThreadsMutex);
            m_current = nullptr;
        }
        if (solver->failed) m_failed = true;
    }
    solvers.clear();
    {
        const std::lock_guard lock(m_renderThreadsMutex);
        m_renderThreads.clear();
    }
    markDone();
}

void Sequencer::markDone() {
    {
        // Set under the lock the waiters test it under, so that none misses the signal.
        const std::lock_guard lock(m_doneMutex);
        m_state = SequencerState::Done;
    }
    m_done.notify_all();
}

void Sequencer::runSolver(SolverOld& solver) {
    solver.run(m_world, m_sceneHash);
    {
        const std::lock_guard lock(m_renderThreadsMutex);
        if (solver.thread.joinable()) m_renderThreads.push_back(solver.thread.get_id());
    }
    // A solver that failed without a thread of its own never ends.
    if (solver.failed && !solver.ended && !solver.thread.joinable()) {
        solver.markIdle();
        return;
    }
    const auto abortToRelay = [this] {
        return m_abortRequested && m_state != SequencerState::Aborting;
    };
    const auto stopToRelay = [this] {
        return m_stopRequested && m_state != SequencerState::Stopping &&
               m_state != SequencerState::Aborting;
    };
    // Woken by the solver's end and by every request (see request).
    while (!solver.ended.waitFor(true, [&] { return abortToRelay() || stopToRelay(); })) {
        if (abortToRelay()) {
            m_state = SequencerState::Aborting;
            solver.abortRequest();
        }
        if (stopToRelay()) {
            m_state = SequencerState::Stopping;
            solver.stopRequest();
        }
    }
}

void Sequencer::request(bool abort) {
    if (abort) m_abortRequested = true;
    m_stopRequested = true;
    // The loop waits for its solver's end: it looks at the requests again.
    const std::lock_guard lock(m_renderThreadsMutex);
    if (m_current) m_current->ended.wake();
}

void Sequencer::reap() {
    const std::lock_guard lock(m_mutex);
    if (m_joiner.joinable()) m_joiner.join();
    if (m_thread.joinable()) m_joiner = std::thread([this] { m_thread.join(); });
}

void Sequencer::waitUntilDone() const {
    std::unique_lock lock(m_doneMutex);
    m_done.wait(lock, [this] { return m_state == SequencerState::Done; });
}

bool Sequencer::isRenderThread() const {
    const std::lock_guard lock(m_renderThreadsMutex);
    return std::find(m_renderThreads.begin(), m_renderThreads.end(), std::this_thread::get_id()) !=
           m_renderThreads.end();
}

}  // namespace qm::vessa
