#pragma once

#include "core/materials/medium_record.h"
#include "core/solvers/korvel/path_slot.h"
#include "corelib/types.h"

namespace qm::vessa::korvel::cpu {

// The channel whose extinction the next free-flight distance follows: the first whose running
// sum of weights exceeds `pick` (the last one at most), the weights being throughput x the
// medium's channel spectrum (its albedo) normalised, or even when they sum to nothing. The hit
// stage weighs the segment's transmittance with them, so they stay in the record.
uint32 pickFlightChannel(PathRecord& record, const MediumRecord& medium, float pick);

}  // namespace qm::vessa::korvel::cpu
