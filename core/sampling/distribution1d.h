#pragma once

#include "corelib/types.h"
#include "corelib/vessa_vector.h"

namespace qm::vessa {

// A piecewise-constant distribution over a list of weights, sampled by inverting its normalised
// cumulative table. The table's size is the next power of two of the weight count, so the
// sampler can split every remaining span into eighths; the padding entries repeat the last
// value and are never chosen.
struct Distribution1d {
    Vector<float> cdf;
    double invTotal = 0;    // 1 / the table's last entry; 0 for a degenerate table
    float sampleLimit = 0;  // the largest float below the last entry (the entry when not positive)

    // The table's last entry: 1 up to rounding, 0 for an empty list, a list whose sum is below
    // 1e-64 (every entry 0) or a table that could not be allocated (logged).
    double build(const Vector<float>& weights);
    double buildFromDoubles(const Vector<double>& weights);

    // The bin that u in [0, 1) falls in and its probability times the table size. A zero weight
    // is never chosen. A table without positive entries gives bin 0 and 0.
    double sample(uint32& index, double u) const;

private:
    template <class T>
    double buildFrom(const T* weights, uint64 count);
};

}  // namespace qm::vessa
