#pragma once

#include <algorithm>
#include <system_error>
#include <thread>
#include <vector>

#include "corelib/types.h"

namespace qm::vessa {

// Runs work(worker, first, end) over `count` items split into at most `threads` even bands (the
// first (count mod bands) one item longer), one thread per band beside the caller's, which
// takes band 0; all are joined before it returns. With more threads than items every band still
// holds one item at least. A band whose thread cannot be started runs on the calling thread.
template <class Work>
void runBands(uint32 count, uint32 threads, const Work& work) {
    const uint32 bands = std::min(count, std::max(threads, 1u));
    if (bands == 0) return;
    const uint32 base = count / bands, extra = count % bands;
    const auto first = [&](uint32 band) { return band * base + std::min(band, extra); };
    std::vector<std::thread> workers;
    workers.reserve(bands - 1);
    for (uint32 band = 1; band < bands; ++band) {
        try {
            workers.emplace_back(work, band, first(band), first(band + 1));
        } catch (const std::system_error&) {
            work(band, first(band), first(band + 1));
        }
    }
    work(0u, first(0), first(1));
    for (std::thread& worker : workers) worker.join();
}

}  // namespace qm::vessa
