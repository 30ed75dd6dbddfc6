#pragma once

#include <vector>

namespace qm::os::impl {

// Where a global processor index lands: the group, the processor number inside that group, and
// the system's CPU id a thread is pinned to.
struct ProcessorPlacement {
    unsigned group = 0;
    unsigned number = 0;
    int cpu = 0;
};

// The active processors, group by group. Linux has a single group (the CPUs the process may run
// on); the arithmetic over several groups stays here so that it can be tried on any layout.
class ProcessorTopology {
public:
    // `groups` holds the CPU ids of every group's active processors, in group order.
    explicit ProcessorTopology(std::vector<std::vector<int>> groups);

    // The process's processors: one group with the CPUs of the main thread's affinity mask,
    // read on first use and kept.
    static const ProcessorTopology& current();

    unsigned numGroups() const { return unsigned(m_groups.size()); }
    // -1: all groups together; a group index: that group; anything else 0.
    unsigned numProcessors(int group) const;
    // Threads must be placed when the process's own group (group 0) is smaller than all groups
    // together and more threads than that group holds are asked for.
    bool shouldSetThreadAffinity(unsigned threadCount) const;
    // Global indices run over group 0's processors first, then group 1's, and so on; an index
    // beyond the last processor goes to group 0, processor 0.
    ProcessorPlacement place(unsigned index) const;

private:
    std::vector<std::vector<int>> m_groups;
};

}  // namespace qm::os::impl
