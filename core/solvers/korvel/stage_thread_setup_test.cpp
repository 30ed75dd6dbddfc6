#include "core/solvers/korvel/stage_thread_setup.h"

#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <cfenv>
#include <thread>

namespace qm::vessa::korvel::cpu {
namespace {

constexpr unsigned kFlushBits = (1u << 15) | (1u << 6);

// The job's modes hold inside the scope; afterwards the thread has its own back: its control
// word (rounding and flush bits), the traps it had enabled and the flags it had raised, not the
// ones the job raised.
TEST(StageFpEnvironment, RestoresTheThreadsEnvironmentWhenTheJobEnds) {
    std::thread worker([] {
        _mm_setcsr(_mm_getcsr() & ~kFlushBits);
        std::fesetround(FE_UPWARD);
        feenableexcept(FE_UNDERFLOW);
        std::feclearexcept(FE_ALL_EXCEPT);
        std::feraiseexcept(FE_INEXACT);
        const unsigned control = _mm_getcsr();
        const int traps = fegetexcept();
        {
            StageFpEnvironment job;
            EXPECT_EQ(_mm_getcsr() & kFlushBits, kFlushBits);
            std::feraiseexcept(FE_DIVBYZERO);
        }
        EXPECT_EQ(_mm_getcsr(), control);
        EXPECT_EQ(fegetexcept(), traps);
        EXPECT_EQ(std::fegetround(), FE_UPWARD);
        EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), FE_INEXACT);
        fedisableexcept(FE_ALL_EXCEPT);
    });
    worker.join();
}

TEST(StageThreadStart, RecordsTheThreadsOwnProfileTable) {
    Thread thread;
    const ProfileTimers* workers = nullptr;
    std::thread worker([&] {
        prepareStageThread(thread);
        workers = &threadProfileTimers();
    });
    worker.join();
    EXPECT_EQ(thread.profile, workers);
    prepareStageThread(thread);
    EXPECT_EQ(thread.profile, &threadProfileTimers());
    EXPECT_NE(thread.profile, workers);
}

}  // namespace
}  // namespace qm::vessa::korvel::cpu
