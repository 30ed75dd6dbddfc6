#include "corelib/os/processors.h"

#include <pthread.h>
#include <sched.h>

#include <atomic>

#include "corelib/log_dev.h"
#include "corelib/os/processor_topology.h"

namespace qm::os {
namespace {

std::atomic<bool> highPriority{false};

bool pinToCpu(pthread_t thread, int cpu) {
    cpu_set_t* set = CPU_ALLOC(cpu + 1);
    if (!set) return false;
    const size_t size = CPU_ALLOC_SIZE(cpu + 1);
    CPU_ZERO_S(size, set);
    CPU_SET_S(cpu, size, set);
    const bool pinned = pthread_setaffinity_np(thread, size, set) == 0;
    CPU_FREE(set);
    return pinned;
}

}  // namespace

unsigned numLogicalProcessors(int group) {
    return impl::ProcessorTopology::current().numProcessors(group);
}

unsigned numProcessorGroups() {
    return impl::ProcessorTopology::current().numGroups();
}

bool shouldSetThreadAffinity(unsigned threadCount) {
    return impl::ProcessorTopology::current().shouldSetThreadAffinity(threadCount);
}

void setThreadAffinity(std::thread& thread, unsigned index) {
    if (!thread.joinable()) return;
    const impl::ProcessorPlacement placement = impl::ProcessorTopology::current().place(index);
    const bool pinned = pinToCpu(thread.native_handle(), placement.cpu);
    // There is no ideal-processor hint to give here: pinning is all the placement there is.
    if (!pinned) vessa::logDevWarning("SetThreadGroupAffinity failed");
    vessa::logDevInfo("set number %d for group %d for affinity %d", int(placement.number),
                      int(placement.group), int(index));
}

void enableHighPriority() {
    highPriority.store(true, std::memory_order_relaxed);
}

void disableHighPriority() {
    highPriority.store(false, std::memory_order_relaxed);
}

bool useHighPriority() {
    return highPriority.load(std::memory_order_relaxed);
}

void disableAppNap() {}

void enableAppNap() {}

bool runningOnRosetta() {
    return false;
}

}  // namespace qm::os
