// A stage loop of the tests' own for whole renders of the main solver: it accumulates one known
// sample per pixel and iteration, as the path stages would, and moves the tests' clock on.
#pragma once

#include <atomic>
#include <functional>

#include "core/solver/solver_old.h"
#include "core/solvers/korvel/solver.h"
#include "core/testing/solver_test_support.h"

namespace qm::vessa::testing {

// What the stage loop does, read by every render thread; thread 0 also moves the owner's clock
// on and calls `onIteration` once its share of an iteration is done.
struct StageScript {
    double secondsPerIteration = 0.05;
    float value = 0.5f;
    // When set, the value of a pixel's sample n instead.
    std::function<float(uint32 n)> sampleValue;
    std::function<void(uint32 iteration)> onIteration;
    std::atomic<uint32> iterations{0};
    std::atomic<uint32> rendered{0};  // iterations in which thread 0 wrote samples
};
inline StageScript* g_script = nullptr;

// One sample into every pixel of the thread's band of rows: its colour into the XYZ image, its
// luminance into one sub-pixel of one batch image, as the path stages would.
inline void writeScriptedSamples(korvel::cpu::Solver& s, const korvel::cpu::Thread& thread) {
    Vector2d<uint32>& counts = s.sampleImage.sampleCounts;
    const uint32 threads = s.renderThreads.workerCount();
    const uint32 y0 = counts.height * thread.index / threads;
    const uint32 y1 = counts.height * (thread.index + 1) / threads;
    for (uint32 y = y0; y < y1; ++y)
        for (uint32 x = 0; x < counts.width; ++x) {
            const uint32 pixel = y * counts.width + x;
            const uint32 n = counts.data[pixel]++;
            const float v = g_script->sampleValue ? g_script->sampleValue(n) : g_script->value;
            s.xyz.data[pixel] = s.xyz.data[pixel] + math::Vec3f(v, v, v);
            const uint32 sub = (2 * y + (n / 2) % 2) * (2 * counts.width) + 2 * x + n % 2;
            s.batchLuminance[n % 8].data[sub] += v;
        }
}

inline void scriptedStageLoop(korvel::cpu::Solver& s, korvel::cpu::Thread& thread) {
    do {
        const bool render = !s.owner->aborting;
        if (render) writeScriptedSamples(s, thread);
        if (thread.index != 0) continue;
        advanceSeconds(g_script->secondsPerIteration);
        g_script->rendered += render;
        const uint32 i = ++g_script->iterations;
        if (g_script->onIteration) g_script->onIteration(i);
    } while (thread.waitForWork());
}

}  // namespace qm::vessa::testing
