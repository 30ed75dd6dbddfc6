#pragma once

#include <atomic>

#include "corelib/types.h"
#include "sdk/values/thread_records.h"

namespace qm::vessa_sdk::impl {

// The inputs and the nodes alive in the process, for the checks of tests and fuzz targets that
// what they made is all destroyed again (impl_inputInstanceCount, impl_nodeInstanceCount). Each
// thread counts its own with plain stores, where one shared count took a locked instruction per
// input and node (a scene of a million nodes makes six million inputs); a read sums them, exact
// whenever no thread is making or destroying one.
enum class Live : uint32 { Inputs, Nodes, Kinds };

// One thread's counts: changed by the thread alone, read by the sums.
struct ThreadLiveCounts {
    std::atomic<int64> counts[uint32(Live::Kinds)] = {};

    void change(Live kind, int64 change) {
        std::atomic<int64>& count = counts[uint32(kind)];
        count.store(count.load(std::memory_order_relaxed) + change, std::memory_order_relaxed);
    }
    // Folds the counts into the shared ones when the thread ends.
    void depart() noexcept;
};

// Out of line: the thread's first count, and the counts of a thread that is ending.
void countLiveSlowly(Live kind, int64 change);

inline void countLive(Live kind, int64 change) {
    if (ThreadLiveCounts* counts = ThreadRecords<ThreadLiveCounts>::ofThisThread())
        counts->change(kind, change);
    else
        countLiveSlowly(kind, change);
}

int64 liveCount(Live kind);

}  // namespace qm::vessa_sdk::impl
