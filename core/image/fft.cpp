/*
 * One-dimensional transforms of complex and real data, both run by fft::transform on a plan from
 * fftPlan. Each checks its lengths and obtains its plan and working memory before writing to out,
 * so a refusal leaves the output as it was. fft1d scales its forward result, while fftReal does
 * not.
 */
#include "core/image/fft.h"

#include <algorithm>
#include <new>
#include <vector>

#include "core/image/fft_kernel.h"

namespace qm::vessa {

bool fft1d(std::span<Complex> out, std::span<const Complex> in, FftDirection direction) {
    const uint64 n = in.size();
    if (out.size() != n) return false;
    const FftPlan* plan = fftPlan(n, direction);
    if (!plan) return false;
    // The recursion reads its input while it writes its output, so they must not overlap.
    const bool overlap = out.data() < in.data() + n && in.data() < out.data() + n;
    // Stays empty, with no allocation, unless the spans overlap.
    std::vector<Complex> copy;
    if (overlap) {
        try {
            copy.assign(in.begin(), in.end());
        } catch (const std::bad_alloc&) {
            return false;
        }
    }
    fft::transform(out.data(), overlap ? copy.data() : in.data(), *plan);
    if (direction == FftDirection::Forward) {
        const float scale = float(1.0 / double(n));
        for (Complex& value : out) value = value * scale;
    }
    return true;
}

bool fftReal(std::span<Complex> out, std::span<const float> in) {
    const uint64 n = in.size();
    if (out.size() != n || !isPowerOfTwo(n)) return false;
    const uint64 half = n / 2;
    std::vector<Complex> packed, spectrum;
    try {
        // For n of 4 or more this is n / 2; n = 2 needs 2 values and n = 1 needs 1, since those
        // lengths are not packed in pairs.
        packed.resize(std::max<uint64>(half, n < 4 ? n : 0));
        spectrum.resize(packed.size());
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (n >= 4) {
        const FftPlan* plan = fftPlan(half, FftDirection::Forward);
        const std::vector<Complex>* split = fftRealSplitTwiddles(n);
        if (!plan || !split) return false;
        // Even samples become real parts and odd ones imaginary parts, so 8 reals need only a
        // transform of length 4; splitRealSpectrum then separates the two interleaved spectra.
        for (uint64 k = 0; k < half; ++k) packed[k] = {in[2 * k], in[2 * k + 1]};
        fft::transform(spectrum.data(), packed.data(), *plan);
        fft::splitRealSpectrum(out.data(), spectrum.data(), uint32(n), split->data());
    } else {
        // Lengths 1 and 2: the reals as complex values through the full-length plan.
        const FftPlan* plan = fftPlan(n, FftDirection::Forward);
        if (!plan) return false;
        for (uint64 k = 0; k < n; ++k) packed[k] = {in[k], 0};
        fft::transform(spectrum.data(), packed.data(), *plan);
        std::copy_n(spectrum.begin(), half + 1, out.begin());
    }
    // Needs out[0] to out[half] filled already. For n = 8 it sets out[5], out[6] and out[7] from
    // out[3], out[2] and out[1]; for n of 1 or 2 it does nothing.
    for (uint64 k = half + 1; k < n; ++k) out[k] = conjugate(out[n - k]);
    return true;
}

}  // namespace qm::vessa
