#include "corelib/os/processors.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <vector>

namespace {

using namespace qm::os;

std::vector<int> allowedCpus() {
    cpu_set_t set;
    CPU_ZERO(&set);
    EXPECT_EQ(sched_getaffinity(getpid(), sizeof set, &set), 0);
    std::vector<int> cpus;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &set)) cpus.push_back(cpu);
    }
    return cpus;
}

TEST(Processors, OneGroupOfTheAllowedProcessors) {
    const unsigned allowed = unsigned(allowedCpus().size());
    EXPECT_EQ(numProcessorGroups(), 1u);
    EXPECT_EQ(numLogicalProcessors(-1), allowed);
    EXPECT_EQ(numLogicalProcessors(), allowed);
    EXPECT_EQ(numLogicalProcessors(0), allowed);
    EXPECT_EQ(numLogicalProcessors(1), 0u);
    for (unsigned threads : {1u, allowed, allowed + 1, 10000u}) {
        EXPECT_FALSE(shouldSetThreadAffinity(threads)) << threads;
    }
}

// The thread runs on exactly the processor its global index names.
TEST(Processors, SetThreadAffinityPinsARunningThread) {
    const std::vector<int> cpus = allowedCpus();
    const unsigned last = unsigned(cpus.size() - 1);
    const struct {
        unsigned index;
        int cpu;
    } cases[] = {{last, cpus[last]}, {last + 1, cpus[0]}};
    for (const auto& c : cases) {
        std::atomic<bool> placed{false};
        cpu_set_t seen;
        CPU_ZERO(&seen);
        std::thread worker([&] {
            while (!placed.load()) std::this_thread::yield();
            sched_getaffinity(0, sizeof seen, &seen);
        });
        setThreadAffinity(worker, c.index);
        placed = true;
        worker.join();
        EXPECT_EQ(CPU_COUNT(&seen), 1) << c.index;
        EXPECT_TRUE(CPU_ISSET(c.cpu, &seen)) << c.index;
    }

    std::thread notStarted;
    setThreadAffinity(notStarted, 0);  // left alone
}

TEST(Processors, HighPrioritySwitch) {
    EXPECT_FALSE(useHighPriority());
    enableHighPriority();
    EXPECT_TRUE(useHighPriority());
    disableHighPriority();
    EXPECT_FALSE(useHighPriority());
    EXPECT_FALSE(runningOnRosetta());
}

}  // namespace
