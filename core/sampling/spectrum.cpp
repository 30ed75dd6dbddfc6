/*
 * Holds spectra in two forms, as points at free wavelengths and as evenly spaced samples, and
 * reduces them to XYZ, an integral or a luminance. Allocation comes first in every initializer,
 * and its failure leaves a size or count of 0, on which the loops do nothing. The static resample
 * leads from the first form to the second and relies on init having zeroed its output.
 */
#include "core/sampling/spectrum.h"

#include <cmath>

#include "core/sampling/cie_observer.h"
#include "corelib/log.h"

namespace qm::vessa {

namespace {

// Point i of n evenly spaced points from a to b; a when there is one.
double evenlySpaced(uint32 i, uint32 n, double a, double b) {
    return n > 1 ? a + double(i) * (b - a) / double(n - 1) : a;
}

}  // namespace

TabulatedSpectrum::TabulatedSpectrum(const float* v, const float* wl, uint32 count) {
    if (!allocate(count)) return;
    for (uint32 i = 0; i < count; ++i) {
        values[i] = v[i];
        wavelengths[i] = wl[i];
    }
}

bool TabulatedSpectrum::allocate(uint64 count) {
    // Either array may fail after the other succeeded, so both are released. size() looks at
    // values alone, and the loops index wavelengths by it, so the two lengths must agree.
    if (values.create(count) && wavelengths.create(count)) return true;
    logError("TabulatedSpectrum: no memory for %llu points", (unsigned long long)count);
    values.release();
    wavelengths.release();
    return false;
}

bool TabulatedSpectrum::fromPairs(std::span<const math::Vec2d> pairs) {
    if (!allocate(pairs.size())) return false;
    for (size_t i = 0; i < pairs.size(); ++i) {
        wavelengths[i] = pairs[i].x;
        values[i] = pairs[i].y;
    }
    return true;
}

bool TabulatedSpectrum::initRange(uint32 n, double a, double b) {
    if (!allocate(n)) return false;
    for (uint32 i = 0; i < n; ++i) {
        wavelengths[i] = evenlySpaced(i, n, a, b);
        values[i] = 0;
    }
    return true;
}

math::Vec3f TabulatedSpectrum::toXyz() const {
    constexpr double kScale = 0.008605983;
    double x = 0, y = 0, z = 0;
    // Starting at 1 makes an empty or one-point table give 0. Each term is the sum of both ends
    // times the width, twice the trapezoid's area, and kScale is applied to that. A bad point in
    // the middle drops the intervals on both sides of it, and the gap is not bridged.
    for (uint64 i = 1; i < size(); ++i) {
        const double la = wavelengths[i - 1], lb = wavelengths[i];
        if (!std::isfinite(la) || !std::isfinite(lb)) continue;
        const math::Vec3f a = cieObserverAt(la), b = cieObserverAt(lb);
        const double va = values[i - 1], vb = values[i], width = lb - la;
        x += (b.x * vb + a.x * va) * width;
        y += (b.y * vb + a.y * va) * width;
        z += (b.z * vb + a.z * va) * width;
    }
    return {float(x * kScale), float(y * kScale), float(z * kScale)};
}

bool RegularSpectrum::init(uint32 n, double lo, double hi) {
    // The count stays 0 until the memory exists, so after a failure the other methods touch no
    // sample.
    count = 0;
    min = lo;
    max = hi;
    if (!values.create(n)) {
        logError("RegularSpectrum: no memory for %u samples", n);
        return false;
    }
    count = n;
    fill(0);
    return true;
}

bool RegularSpectrum::assign(const RegularSpectrum& other) {
    if (!init(other.count, other.min, other.max)) return false;
    for (uint32 i = 0; i < count; ++i) values[i] = other.values[i];
    return true;
}

void RegularSpectrum::fill(double value) {
    for (uint32 i = 0; i < count; ++i) values[i] = value;
}

float RegularSpectrum::wavelength(uint32 i) const {
    return float(evenlySpaced(i, count, min, max));
}

double RegularSpectrum::integral() const {
    if (count == 0) return 0;
    double sum = 0;
    for (uint32 i = 0; i < count; ++i) sum += values[i];
    // All samples weigh the same, the two ends included: five samples of 2 over 400 to 800 give
    // 400 * 10 / 5 = 800.
    return (max - min) * sum / count;
}

float RegularSpectrum::luminance() const {
    if (count == 0) return 0;
    float sum = 0;
    for (uint32 i = 0; i < count; ++i) {
        // The factor 0.001 turns nm into micrometres. The weight peaks at 1.019 for 559 nm, where
        // the offset is 0.
        const float offset = wavelength(i) * 0.001f - 0.559f;
        sum += float(values[i]) * 1.019f * std::exp(-285.4f * offset * offset);
    }
    return float(683.0 * (max - min) / count * sum);
}

bool RegularSpectrum::resample(RegularSpectrum& out, uint32 n, double lo, double hi,
                               const TabulatedSpectrum& in) {
    if (!out.init(n, lo, hi)) return false;
    const uint64 size = in.size();
    if (size == 0) return true;
    const double* wl = in.wavelengths.data();
    const double* v = in.values.data();
    for (uint32 i = 0; i < n; ++i) {
        const float lambda = out.wavelength(i);
        double value = 0;
        if (lambda <= wl[0]) {
            value = v[0];
        } else if (lambda >= wl[size - 1]) {
            value = v[size - 1];
        } else {
            for (uint64 j = 1; j < size; ++j) {
                // The interval is open below and closed above, so a wavelength on a tabulated
                // point takes that point's value with t = 1, and two points at the same wavelength
                // never match and act as a step. Between (400, 1) and (500, 3), 450 gives t = 0.5
                // and the value 2. A NaN wavelength matches no pair and keeps 0.
                if (wl[j - 1] < lambda && lambda <= wl[j]) {
                    float t = (lambda - float(wl[j - 1])) / float(wl[j] - wl[j - 1]);
                    // In float the weight of points closer than the float spacing of their
                    // wavelength can leave [0, 1] (or be 0/0) and extrapolate wildly.
                    if (!(t >= 0)) t = 0;
                    if (t > 1) t = 1;
                    value = v[j - 1] + t * (v[j] - v[j - 1]);
                    break;
                }
            }
        }
        out.values[i] = value;
    }
    return true;
}

}  // namespace qm::vessa
