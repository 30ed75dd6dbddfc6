#include "core/solvers/korvel/stage_loop.h"

#include <atomic>

namespace qm::vessa::korvel::cpu {

namespace {

std::atomic<StageLoop> g_stageLoop{nullptr};

}  // namespace

StageLoop korvelStageLoop() {
    return g_stageLoop.load(std::memory_order_acquire);
}

void setKorvelStageLoop(StageLoop loop) {
    g_stageLoop.store(loop, std::memory_order_release);
}

}  // namespace qm::vessa::korvel::cpu
