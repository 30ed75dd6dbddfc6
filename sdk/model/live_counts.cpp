/*
 * Counts live inputs and nodes per thread and folds a thread's share into shared totals when it
 * departs. A read sums the threads' own counts plus those totals.
 */
#include "sdk/model/live_counts.h"

namespace qm::vessa_sdk::impl {

namespace {

// The counts of the threads that ended, and what threads counted while ending.
constinit std::atomic<int64> g_departed[uint32(Live::Kinds)] = {};

}  // namespace

void ThreadLiveCounts::depart() noexcept {
    for (uint32 kind = 0; kind < uint32(Live::Kinds); ++kind)
        g_departed[kind].fetch_add(counts[kind].load(std::memory_order_relaxed),
                                   std::memory_order_relaxed);
}

void countLiveSlowly(Live kind, int64 change) {
    if (ThreadLiveCounts* counts = ThreadRecords<ThreadLiveCounts>::arrive())
        counts->change(kind, change);
    else
        g_departed[uint32(kind)].fetch_add(change, std::memory_order_relaxed);
}

int64 liveCount(Live kind) {
    int64 sum = 0;
    ThreadRecords<ThreadLiveCounts>::forEach(
        [&](const ThreadLiveCounts& thread) {
            // One thread's figure may be negative: 5 nodes made in one thread and destroyed in
            // another give 5 and -5, which sum to 0.
            sum += thread.counts[uint32(kind)].load(std::memory_order_relaxed);
        },
        [&] { sum += g_departed[uint32(kind)].load(std::memory_order_relaxed); });
    return sum;
}

}  // namespace qm::vessa_sdk::impl
