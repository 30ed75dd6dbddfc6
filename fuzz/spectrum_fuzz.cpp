// Feeds arbitrary bytes as a scene's spectrum buffer (pairs of doubles: wavelength, value) to the
// tabulated spectrum and resamples it. The first bytes choose the regular spectrum's count and
// range. Any crash or sanitizer report is a bug; so is a resampled value outside the range of the
// input values (or 0) when every input is finite and far from overflow.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/sampling/spectrum.h"
#include "fuzz/fuzz_support.h"

using vessa_fuzz::check;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vessa_fuzz::quietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 18) return 0;
    uint16_t count = 0;
    double range[2];
    std::memcpy(&count, data, 2);
    std::memcpy(range, data + 2, 16);
    data += 18;
    size -= 18;
    // A bounded count: the resampling cost is count times the points.
    count %= 1024;

    std::vector<qm::math::Vec2d> pairs(size / 16);
    if (!pairs.empty()) std::memcpy(pairs.data(), data, pairs.size() * 16);
    qm::vessa::TabulatedSpectrum tabulated;
    check(tabulated.fromPairs(pairs));
    const qm::math::Vec3f xyz = tabulated.toXyz();
    (void)xyz;

    qm::vessa::RegularSpectrum regular;
    check(qm::vessa::RegularSpectrum::resample(regular, count, range[0], range[1], tabulated));
    check(regular.count == count);
    // Values far from overflow, so that differences of two of them stay finite.
    bool bounded = !pairs.empty();
    double lowest = INFINITY, highest = -INFINITY;
    for (const auto& p : pairs) {
        bounded = bounded && std::isfinite(p.x) && std::fabs(p.y) < 1e300;
        lowest = std::fmin(lowest, p.y);
        highest = std::fmax(highest, p.y);
    }
    // Interpolation rounds relative to the larger of the two values it blends.
    const double slack = 4e-16 * std::fmax(std::fabs(lowest), std::fabs(highest));
    for (uint32_t i = 0; i < regular.count; ++i) {
        const double v = regular.values[i];
        if (bounded) check(v == 0 || (v >= lowest - slack && v <= highest + slack));
    }
    (void)regular.integral();
    (void)regular.luminance();
    return 0;
}
