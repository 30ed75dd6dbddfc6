#include "core/engine/static_loop.h"

#include "corelib/sanitizers.h"

#if defined(QM_THREAD_SANITIZER)
#include <algorithm>
#include <system_error>
#include <thread>
#include <vector>
#else
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/partitioner.h>
#endif

namespace qm::vessa {

#if defined(QM_THREAD_SANITIZER)

// The task library is not instrumented, so ThreadSanitizer would miss every race inside its
// workers: under it the same shares run on plain threads.
void staticLoop(uint64 count, const std::function<void(uint64 begin, uint64 end)>& body) {
    if (count == 0) return;
    const uint64 workers =
        std::min<uint64>(std::max(1u, std::thread::hardware_concurrency()), count);
    const auto shareBegin = [&](uint64 w) { return count * w / workers; };
    std::vector<std::thread> threads;
    threads.reserve(workers - 1);
    for (uint64 w = 1; w < workers; ++w) {
        try {
            threads.emplace_back([&, w] { body(shareBegin(w), shareBegin(w + 1)); });
        } catch (const std::system_error&) {
            // Out of threads: this share runs here instead.
            body(shareBegin(w), shareBegin(w + 1));
        }
    }
    body(0, shareBegin(1));
    for (std::thread& thread : threads) thread.join();
}

#else

void staticLoop(uint64 count, const std::function<void(uint64 begin, uint64 end)>& body) {
    if (count == 0) return;
    tbb::parallel_for(
        tbb::blocked_range<uint64>(0, count),
        [&](const tbb::blocked_range<uint64>& share) { body(share.begin(), share.end()); },
        tbb::static_partitioner());
}

#endif

}  // namespace qm::vessa
