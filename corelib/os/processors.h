#pragma once

#include <thread>

#include "corelib/export.h"

// Processor counts, thread placement and the process-wide high-priority switch. Linux shows the
// process one processor group: the processors it may run on.
namespace qm::os {

// -1: the processors of all groups; a group index: that group's; any other value 0.
QM_API unsigned numLogicalProcessors(int group = -1);
QM_API unsigned numProcessorGroups();
// Whether `threadCount` threads need explicit placement to reach the processors of every group.
QM_API bool shouldSetThreadAffinity(unsigned threadCount);
// Pins a running thread to the processor with the global index `index` (group 0's processors
// first); an index beyond the last processor means the first one. A thread object without a
// running thread is left alone; a refused placement is reported on the developer log only.
QM_API void setThreadAffinity(std::thread& thread, unsigned index);

QM_API void enableHighPriority();
QM_API void disableHighPriority();
QM_API bool useHighPriority();

// Nothing to do on this system.
QM_API void disableAppNap();
QM_API void enableAppNap();
QM_API bool runningOnRosetta();

}  // namespace qm::os
