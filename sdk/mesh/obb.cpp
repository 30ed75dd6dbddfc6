#include <cmath>
#include <cstring>
#include <vector>

#include "corelib/log.h"
#include "sdk/api/mesh_tools.h"
#include "sdk/mesh/box_search.h"

namespace qm::vessa_sdk {

namespace {

using impl::obb::Axes;
using impl::obb::Vec3;

math::Obbd boxOf(const Axes& axes, const Vec3& centre, const Vec3& extent) {
    math::Obbd box;
    for (int row = 0; row < 3; ++row) {
        box.frame.m[row * 4 + 0] = axes.axis[row].x;
        box.frame.m[row * 4 + 1] = axes.axis[row].y;
        box.frame.m[row * 4 + 2] = axes.axis[row].z;
    }
    box.frame.m[12] = centre.x;
    box.frame.m[13] = centre.y;
    box.frame.m[14] = centre.z;
    box.frame.m[15] = 1;
    box.extent = extent;
    return box;
}

// The box of no points: the identity frame with zero extents.
math::Obbd emptyBox() {
    return boxOf(Axes(), Vec3(), Vec3());
}

// Where a fit fails: the unit cube about the origin.
math::Obbd unitBox() {
    return boxOf(Axes(), Vec3(), Vec3(1, 1, 1));
}

// The box along `axes` that just holds the points: the middle and half of each axis's range.
// Halves are taken before sums, so that ranges near the largest double do not overflow.
math::Obbd fitted(const std::vector<Vec3>& points, const Axes& axes) {
    Vec3 centre;
    double extent[3];
    for (int k = 0; k < 3; ++k) {
        double lower = INFINITY, upper = -INFINITY;
        for (const Vec3& p : points) {
            const double d = impl::obb::dot(axes.axis[k], p);
            lower = std::fmin(lower, d);
            upper = std::fmax(upper, d);
        }
        centre = centre + axes.axis[k] * (lower * 0.5 + upper * 0.5);
        extent[k] = upper * 0.5 - lower * 0.5;
    }
    return boxOf(axes, centre, Vec3(extent[0], extent[1], extent[2]));
}

}  // namespace

math::Obbd computeObb(BufRef points, int64 threshold) {
    if (points.count == 0 || !points.ptr) {
        logError("Empty buffer passed to computeObb.");
        return emptyBox();
    }
    if (points.type != DataType::Pos3f && points.type != DataType::Vec3f) {
        logError("Incompatible buffer type (%s) passed to computeObb.", typeName(points.type));
        return emptyBox();
    }
    std::vector<Vec3> list(points.count);
    for (uint64 i = 0; i < points.count; ++i) {
        float p[3];
        std::memcpy(p, static_cast<const char*>(points.ptr) + i * sizeof p, sizeof p);
        // A point that is not finite leaves no box to fit.
        if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2])) return unitBox();
        list[i] = Vec3(p[0], p[1], p[2]);
    }
    Axes gaussian;
    const bool fitsGaussian = impl::obb::gaussianAxes(list, gaussian);
    if (threshold < 0 || points.count > static_cast<uint64>(threshold))
        return fitsGaussian ? fitted(list, gaussian) : unitBox();
    std::vector<Axes> alsoTried{Axes()};
    if (fitsGaussian) alsoTried.push_back(gaussian);
    return fitted(list, impl::obb::minimumVolumeAxes(list, alsoTried));
}

}  // namespace qm::vessa_sdk
