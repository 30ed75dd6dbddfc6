/*
 * Looks up the observer at a real-valued wavelength by blending neighbouring rows, and builds
 * evenly spaced, scaled tables from those lookups.
 */
#include "core/sampling/cie_observer.h"

#include <cmath>

namespace qm::vessa {

namespace {

math::Vec3f row(int i) {
    return {kCie1964Observer[i][1], kCie1964Observer[i][2], kCie1964Observer[i][3]};
}

}  // namespace

math::Vec3f cieObserverAt(double wavelength) {
    if (!std::isfinite(wavelength)) return {};
    const double first = kCieObserverFirstNm;
    const double last = kCieObserverFirstNm + kCieObserverRows - 1;
    if (wavelength <= first) return row(0);
    // Past this point the wavelength lies strictly inside the table, so i is at most 469 and row i
    // + 1 exists.
    if (wavelength >= last) return row(kCieObserverRows - 1);
    const double below = std::floor(wavelength);
    // For 555.5 nm, i is 555 - 360 = 195 and f is 0.5, halfway between rows 195 and 196.
    const int i = int(below) - kCieObserverFirstNm;
    const float f = float(wavelength - below);
    const math::Vec3f a = row(i), b = row(i + 1);
    return {a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, a.z + (b.z - a.z) * f};
}

void cieColorMatchingTable(std::span<math::Vec3f> table) {
    constexpr float kScale = 0.37113303f;
    const size_t count = table.size();
    for (size_t i = 0; i < count; ++i) {
        // A single entry would otherwise divide 0 by 0.
        const double wavelength = count > 1 ? 380.0 + double(i) * 345.0 / double(count - 1) : 380.0;
        const math::Vec3f value = cieObserverAt(wavelength);
        table[i] = {value.x * kScale, value.y * kScale, value.z * kScale};
    }
}

}  // namespace qm::vessa
