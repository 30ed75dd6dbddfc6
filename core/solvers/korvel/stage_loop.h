#pragma once

namespace qm::vessa::korvel::cpu {

class Solver;
class Thread;

// The path stages' loop, the job every render thread runs for the life of the render-thread
// pool: per iteration it renders the thread's share of the pass of work, takes work from other
// threads, then calls Thread::waitForWork, returning when that answers false.
using StageLoop = void (*)(Solver& solver, Thread& thread);

// The loop installed; null while no path stages are in the build, and then no render starts.
StageLoop korvelStageLoop();
// Installs the path stages' loop (null to take it out again).
void setKorvelStageLoop(StageLoop loop);

// The path stages' loop itself: sets the thread up, then per round of work drives the camera stage
// and the stage cycle until the work is drained, takes work from other threads, and waits for
// the next round. The thread's floating-point environment comes back when it returns.
void runStageLoop(Solver& solver, Thread& thread);

}  // namespace qm::vessa::korvel::cpu
