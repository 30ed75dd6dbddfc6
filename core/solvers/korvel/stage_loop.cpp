#include "core/solvers/korvel/stage_loop.h"

#include <atomic>

#include "core/solver/solver_old.h"
#include "core/solvers/korvel/primary_stage.h"
#include "core/solvers/korvel/solver.h"
#include "core/solvers/korvel/stage_bevel.h"
#include "core/solvers/korvel/stage_hit.h"
#include "core/solvers/korvel/stage_lights.h"
#include "core/solvers/korvel/stage_material_sampling.h"
#include "core/solvers/korvel/stage_shade.h"
#include "core/solvers/korvel/stage_support.h"
#include "core/solvers/korvel/stage_thread_setup.h"
#include "core/solvers/korvel/stage_trace.h"
#include "corelib/soft_assertions.h"

namespace qm::vessa::korvel::cpu {

namespace {

std::atomic<StageLoop> g_stageLoop{nullptr};

// Installs the loop when the library loads, so that every render of the build has it.
const bool g_installed = [] {
    setKorvelStageLoop(runStageLoop);
    return true;
}();

SharedSampleRing* sharedRing(const Solver& solver) {
    return solver.stages.sharedSamples;
}

void attachShared(Solver& solver, Thread& thread) {
    if (SharedSampleRing* ring = sharedRing(solver)) ring->attach(thread.sampleCursor);
}

void detachShared(Solver& solver, Thread& thread) {
    if (SharedSampleRing* ring = sharedRing(solver)) ring->detach(thread.sampleCursor);
}

void resetAll(Solver& solver, Thread& thread) {
    thread.paths.clearQueues();
    korvelResetPathSlots(thread.paths.records(), &solver.halton);
}

bool aborting(const Solver& solver) {
    return solver.owner && solver.owner->aborting.load(std::memory_order_relaxed);
}

// One pass over every stage after the camera's, in the order the paths flow; whether anything
// moved.
bool runStageCycle(Solver& solver, Thread& thread, bool flush) {
    bool moved = false;
    for (;;) {
        const bool traced = stageTrace(solver, thread, flush);
        const bool missed = stageMiss(solver, thread, flush);
        moved |= traced || missed;
        if (!missed) break;
    }
    moved |= stageHit(solver, thread, flush);
    moved |= stageBevel(solver, thread, flush);
    moved |= stageShade(solver, thread, flush);
    moved |= stageLightSelect(solver, thread, flush);
    moved |= stageShadowTrace(solver, thread, flush);
    moved |= stageShadowResult(solver, thread, flush);
    moved |= stageMaterialSampling(solver, thread, flush);
    return moved;
}

// After a flush nothing may be left in flight; a stage that kept slots it could not move has
// met a state it cannot handle, and its paths are dropped so that the thread still finishes.
void dropStrandedPaths(Thread& thread) {
    PathPool& pool = thread.paths;
    for (uint32 k = kFreeQueue + 1; k < PathPool::kQueues; ++k) {
        StageQueue queue = pool.queue(k);
        if (queue.size() == 0) continue;
        recordAssertion("path stages left paths in flight after draining");
        queue.commit(queue.size());
    }
}

// The end of a round of work: false when the pool is stopping and the job is to end.
bool waitForMoreWork(Solver& solver, Thread& thread) {
    detachShared(solver, thread);
    if (!thread.waitForWork()) return false;
    if (solver.stages.phase.phase == 0)
        korvelResetPathSlots(thread.paths.records(), &solver.halton);
    attachShared(solver, thread);
    return true;
}

}  // namespace

StageLoop korvelStageLoop() {
    return g_stageLoop.load(std::memory_order_acquire);
}

void setKorvelStageLoop(StageLoop loop) {
    g_stageLoop.store(loop, std::memory_order_release);
}

void runStageLoop(Solver& solver, Thread& thread) {
    const StageFpEnvironment fpEnvironment;
    prepareStageThread(thread);
    attachShared(solver, thread);
    resetAll(solver, thread);

    bool flush = false;
    for (;;) {
        if (aborting(solver) && solver.stages.phase.phase != 0) {
            detachShared(solver, thread);
            if (!thread.waitForWork()) return;
            resetAll(solver, thread);
            attachShared(solver, thread);
            thread.paths.restartFreeSlots();
            flush = stagePrimary(solver.stages, thread);
            continue;
        }
        while (runStageCycle(solver, thread, flush)) {
        }
        if (flush) {
            dropStrandedPaths(thread);
            if (!thread.stealWork() && !waitForMoreWork(solver, thread)) return;
            thread.paths.restartFreeSlots();
        }
        flush = stagePrimary(solver.stages, thread);
    }
}

}  // namespace qm::vessa::korvel::cpu
