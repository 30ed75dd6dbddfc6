#pragma once

#include "core/sampling/korvel_random_manager.h"
#include "core/solvers/korvel/korvel_thread.h"
#include "core/solvers/korvel/stage_inputs.h"
#include "corelib/math_vectors.h"
#include "corelib/types.h"

namespace qm::vessa::korvel::cpu {

// The raster position of sample `n` of `pixel`: the scrambled (2, 3) Halton point of the
// pixel's n-th index, from the generator's next two dimensions, pulled back into the pixel where
// the scrambling moved it out.
math::Vec2f startPixelSample(KorvelRandomManager<256>& random, uint32 n, WarpPixel pixel);
// The same with the pixel's first sample index (haltonPixelIndex) already known.
math::Vec2f startPixelSampleFrom(KorvelRandomManager<256>& random, uint64 firstIndex, uint32 n,
                                 WarpPixel pixel);

// Starts the camera path of sample `n` of `pixel`, whose first sample index is `firstIndex`, in
// `record`; false when the camera gives no ray or the sample has nowhere to go, the slot then
// free again.
bool setUpCameraPath(const StageInputs& inputs, PathRecord& record, WarpPixel pixel, uint32 n,
                     uint64 firstIndex);

// The camera stage of a render thread: takes a warp of pixel samples from the thread's work,
// starts their paths in free slots and queues them for tracing. True when no sample was left to
// take (the thread's work is exhausted); a warp whose rays all fail still counts as taken.
bool stagePrimary(StageInputs& inputs, Thread& thread);

}  // namespace qm::vessa::korvel::cpu
