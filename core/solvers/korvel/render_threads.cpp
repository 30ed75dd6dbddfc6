// The render threads: started one-shot by the preparation, each with its path slots, and woken
// once per iteration of the job they run for the life of the pool.
#include "core/solvers/korvel/solver.h"
#include "corelib/dev_switches.h"
#include "corelib/log.h"
#include "corelib/log_dev.h"

namespace qm::vessa::korvel::cpu {

bool Solver::startRenderThreads(uint32 count, uint32 width) {
    m_jobInstalled = false;
    m_threadsReady = false;
    // Not every thread may start; the render goes on with those that do (the pool logs it).
    renderThreads.start(count, true);
    const uint32 started = renderThreads.workerCount();
    if (started == 0) {
        logError("Cannot prepare the render: no render thread started.");
        return false;
    }
    for (uint32 i = 0; i < started; ++i) {
        Thread& thread = renderThreads.record(i);
        if (!thread.paths.create()) {
            renderThreads.stop();
            logError(
                "Cannot prepare the render: no memory for the path slots of render thread "
                "%u.",
                i);
            return false;
        }
        // A medium that finds a path's stack full is counted for the end report.
        for (uint32 k = 0; k < PathPool::kSlots; ++k)
            thread.paths.record(k).media.refusedEntries = &statistics.refusedMediumEntries;
        resetWork(thread, width);
        thread.stageMark = -1;
        thread.solver = this;
        if (isDevMode()) {
            const String name = String::format("Korvel Thread %u", i);
            thread.setDescription(name);
            logDevInfo("%s", name.buf());
        }
    }
    m_threadsReady = true;
    return true;
}

void Solver::resetWork(Thread& thread, uint32 width) {
    thread.primary.reset(width);
    thread.begin = thread.end = 0;
    thread.stageCount = 0;
}

bool Solver::runIteration(ThreadRegionPoolT<Thread>::Job job) {
    if (!m_threadsReady || renderThreads.stopping()) {
        logError("Cannot render: the render threads are not prepared.");
        return false;
    }
    setStageRound();
    if (!m_jobInstalled) {
        if (!renderThreads.runAll(std::move(job), true)) return false;
        m_jobInstalled = true;
        return true;
    }
    renderThreads.signalWorkers(false);
    renderThreads.wait();
    return true;
}

}  // namespace qm::vessa::korvel::cpu
