/*
 * Picks one of eight spectral channels in proportion to its weight and leaves the normalised
 * weights in the record.
 */
#include "core/solvers/korvel/free_flight.h"

namespace qm::vessa::korvel::cpu {

uint32 pickFlightChannel(PathRecord& record, const MediumRecord& medium, float pick) {
    float sum = 0;
    for (uint32 i = 0; i < 8; ++i) sum += record.throughput[i] * medium.albedo[i];
    for (uint32 i = 0; i < 8; ++i)
        record.channelWeights[i] =
            sum > 1e-16f ? record.throughput[i] * medium.albedo[i] / sum : 0.125f;
    float running = 0;
    for (uint32 i = 0; i < 8; ++i) {
        running += record.channelWeights[i];
        if (running > pick) return i;
    }
    // Rounding can leave the running sum just short of a pick near 1.
    return 7;
}

}  // namespace qm::vessa::korvel::cpu
