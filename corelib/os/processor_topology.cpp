#include "corelib/os/processor_topology.h"

#include <sched.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace qm::os::impl {
namespace {

// The CPUs the main thread may run on. The mask of the main thread (pid) stands for the
// process: the calling thread may already be pinned to one processor.
std::vector<int> allowedCpus() {
    for (int capacity = 1024; capacity <= (1 << 20); capacity *= 2) {
        cpu_set_t* set = CPU_ALLOC(capacity);
        if (!set) break;
        const size_t size = CPU_ALLOC_SIZE(capacity);
        CPU_ZERO_S(size, set);
        if (sched_getaffinity(getpid(), size, set) == 0) {
            std::vector<int> cpus;
            for (int cpu = 0; cpu < capacity; ++cpu) {
                if (CPU_ISSET_S(cpu, size, set)) cpus.push_back(cpu);
            }
            CPU_FREE(set);
            return cpus;
        }
        const int error = errno;
        CPU_FREE(set);
        if (error != EINVAL) break;  // EINVAL: the kernel's mask is larger than ours
    }
    // Without an affinity mask, every online processor.
    std::vector<int> cpus;
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    for (long cpu = 0; cpu < (online > 0 ? online : 1); ++cpu) cpus.push_back(int(cpu));
    return cpus;
}

}  // namespace

ProcessorTopology::ProcessorTopology(std::vector<std::vector<int>> groups)
    : m_groups(std::move(groups)) {}

const ProcessorTopology& ProcessorTopology::current() {
    static const ProcessorTopology* const instance = new ProcessorTopology({allowedCpus()});
    return *instance;
}

unsigned ProcessorTopology::numProcessors(int group) const {
    if (group == -1) {
        unsigned total = 0;
        for (const auto& g : m_groups) total += unsigned(g.size());
        return total;
    }
    if (group < 0 || group >= int(m_groups.size())) return 0;
    return unsigned(m_groups[group].size());
}

bool ProcessorTopology::shouldSetThreadAffinity(unsigned threadCount) const {
    const unsigned hardwareThreads = numProcessors(0);
    return hardwareThreads < numProcessors(-1) && threadCount > hardwareThreads;
}

ProcessorPlacement ProcessorTopology::place(unsigned index) const {
    unsigned first = 0;
    for (unsigned g = 0; g < m_groups.size(); ++g) {
        const unsigned count = unsigned(m_groups[g].size());
        if (index < first + count) {
            const unsigned number = index - first;
            return {g, number, m_groups[g][number]};
        }
        first += count;
    }
    const bool any = !m_groups.empty() && !m_groups[0].empty();
    return {0, 0, any ? m_groups[0][0] : 0};
}

}  // namespace qm::os::impl
