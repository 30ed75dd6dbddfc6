#pragma once

#include <limits>
#include <vector>

#include "corelib/types.h"
#include "sdk/mesh/obb_vectors.h"

// The searches' shared measure of a box orientation and their record of the best one.
namespace qm::vessa_sdk::impl::obb {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// The volume of the box along `axes` that just holds `vertices`.
inline double volumeAlong(const Axes& axes, const std::vector<Vec3>& vertices) {
    double lower[3] = {kInfinity, kInfinity, kInfinity};
    double upper[3] = {-kInfinity, -kInfinity, -kInfinity};
    for (const Vec3& p : vertices) {
        for (int k = 0; k < 3; ++k) {
            const double d = dot(axes.axis[k], p);
            lower[k] = d < lower[k] ? d : lower[k];
            upper[k] = d > upper[k] ? d : upper[k];
        }
    }
    return (upper[0] - lower[0]) * (upper[1] - lower[1]) * (upper[2] - lower[2]);
}

// The best orientation found so far; ties go to the lower search order, so a parallel search
// gives the same box whatever its split.
struct Candidate {
    double volume = kInfinity;
    uint64 order = ~uint64(0);
    Axes axes;

    void offer(double v, uint64 o, const Axes& a) {
        if (v < volume || (v == volume && o < order)) {
            volume = v;
            order = o;
            axes = a;
        }
    }
    void offer(const Candidate& other) { offer(other.volume, other.order, other.axes); }
};

}  // namespace qm::vessa_sdk::impl::obb
