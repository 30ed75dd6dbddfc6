#pragma once

#include <atomic>

#include "corelib/types.h"

namespace qm::vessa::korvel::cpu {

// What a render did, counted by every render thread with atomic additions; a counter that
// passes 64 bits wraps.
struct KorvelStatistics {
    std::atomic<uint64> rays{0};
    std::atomic<uint64> prepareDirectLights{0};
    std::atomic<uint64> computeDirectLights{0};
    std::atomic<uint64> samples{0};
    std::atomic<uint64> hits{0};
    std::atomic<uint64> spare{0};  // kept across renders and never reported
    std::atomic<uint64> misses{0};
    std::atomic<uint64> primaries{0};
    // Media a path entered while its medium stack was full, so that they went unrecorded.
    std::atomic<uint64> refusedMediumEntries{0};

    // Zeroes every counter but the spare one, each with one atomic exchange.
    void reset();
    // The developer report: nothing unless developer mode is on.
    void log() const;
};

}  // namespace qm::vessa::korvel::cpu
