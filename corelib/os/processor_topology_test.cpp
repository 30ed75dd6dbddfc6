#include "corelib/os/processor_topology.h"

#include <gtest/gtest.h>

#include <numeric>

namespace {

using qm::os::impl::ProcessorPlacement;
using qm::os::impl::ProcessorTopology;

std::vector<int> cpuRange(int first, int count) {
    std::vector<int> cpus(count);
    std::iota(cpus.begin(), cpus.end(), first);
    return cpus;
}

// Two groups of 64 and 32 active processors, as a large machine shows them.
ProcessorTopology twoGroups() {
    return ProcessorTopology({cpuRange(0, 64), cpuRange(64, 32)});
}

TEST(ProcessorTopology, CountsPerGroup) {
    const ProcessorTopology topology = twoGroups();
    EXPECT_EQ(topology.numGroups(), 2u);
    const struct {
        int group;
        unsigned count;
    } cases[] = {{-1, 96}, {0, 64}, {1, 32}, {2, 0}, {-2, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(topology.numProcessors(c.group), c.count) << "group " << c.group;
    }
}

TEST(ProcessorTopology, GlobalIndexRunsOverGroupsInOrder) {
    const ProcessorTopology topology = twoGroups();
    const struct {
        unsigned index;
        unsigned group;
        unsigned number;
    } cases[] = {{0, 0, 0}, {63, 0, 63}, {64, 1, 0}, {95, 1, 31}, {96, 0, 0}, {1000, 0, 0}};
    for (const auto& c : cases) {
        const ProcessorPlacement p = topology.place(c.index);
        EXPECT_EQ(p.group, c.group) << "index " << c.index;
        EXPECT_EQ(p.number, c.number) << "index " << c.index;
    }
}

TEST(ProcessorTopology, PlacementNamesTheAllowedCpu) {
    // A process allowed on CPUs 2, 3 and 7 only: its third processor is CPU 7.
    const ProcessorTopology topology({{2, 3, 7}});
    EXPECT_EQ(topology.place(2).cpu, 7);
    EXPECT_EQ(topology.place(0).cpu, 2);
    EXPECT_EQ(topology.place(3).cpu, 2);
    EXPECT_EQ(twoGroups().place(70).cpu, 70);
}

TEST(ProcessorTopology, AffinityNeededOnlyBeyondTheOwnGroup) {
    const ProcessorTopology topology = twoGroups();
    EXPECT_TRUE(topology.shouldSetThreadAffinity(96));
    EXPECT_TRUE(topology.shouldSetThreadAffinity(65));
    EXPECT_FALSE(topology.shouldSetThreadAffinity(64));

    const ProcessorTopology single({cpuRange(0, 16)});
    for (unsigned threads : {0u, 1u, 16u, 17u, 1000u}) {
        EXPECT_FALSE(single.shouldSetThreadAffinity(threads)) << threads;
    }
    EXPECT_EQ(single.place(20).number, 0u);
}

TEST(ProcessorTopology, CurrentIsOneGroupOfAllowedCpus) {
    const ProcessorTopology& current = ProcessorTopology::current();
    cpu_set_t set;
    CPU_ZERO(&set);
    ASSERT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
    EXPECT_EQ(current.numGroups(), 1u);
    EXPECT_EQ(current.numProcessors(-1), unsigned(CPU_COUNT(&set)));
    EXPECT_TRUE(CPU_ISSET(current.place(0).cpu, &set));
}

}  // namespace
