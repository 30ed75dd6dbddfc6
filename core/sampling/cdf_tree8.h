#pragma once

#include "corelib/types.h"
#include "corelib/vessa_vector.h"

namespace qm::vessa {

// A piecewise-constant distribution over exactly 2^21 bins (a 2048 x 1024 environment image),
// searched through six levels of an 8-ary tree whose eight keys per node lie side by side, so a
// descent touches seven runs of eight floats whatever the weights.
struct CdfTree8 {
    static constexpr uint32 kBins = uint32(1) << 21;
    static constexpr int kLevels = 6;
    static constexpr uint32 kTreeKeys = 299592;  // 8 + 64 + ... + 8^6

    Vector<float> cdf;   // unnormalised running sums, one per bin
    Vector<float> tree;  // level 1 (8 keys) first, then levels 2 to 6
    float total = 0;     // the last running sum
    float scale = 0;     // kBins / total

    // The scale kBins / total. Every positive weight gets a strictly positive width, even where
    // it is too small to change the float sum; negative and NaN weights count as 0 (one warning
    // per build says how many). 0, with nothing to sample, when the weights do not number 2^21
    // or have no positive finite total (an all-black image); all but the black image are
    // logged.
    float build(const Vector<double>& weights);

    // The bin that u in [0, 1) falls in and its weight share times 2^21; bin 0 and 0 when the
    // tree holds no positive total.
    float sample(uint32& index, float u) const;
};

}  // namespace qm::vessa
