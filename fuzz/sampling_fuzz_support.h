// Shared by the fuzz targets of the importance-sampling distributions.
#pragma once

#include <cmath>

namespace vessa_fuzz {

// The draws every built distribution is sampled at: its ends, inside [0, 1), and the values
// outside it that callers must not pass but could.
inline constexpr float kSampleDraws[] = {0.0f,       1e-7f, 0.25f, 0.5f, 0.75f,
                                         0.9999999f, 1.0f,  -0.5f, 2.0f, NAN};

}  // namespace vessa_fuzz
