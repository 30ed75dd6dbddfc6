#include <algorithm>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "core/image/band_workers.h"
#include "core/image/fft.h"
#include "core/image/fft_kernel.h"
#include "corelib/os/processors.h"

namespace qm::vessa {

namespace {

using fft::ComplexLanes;
using fft::FloatLanes;
using fft::kLanes;

// What the row pass reads of the image: the real parts alone, or the complex values.
enum class RowInput { Real, Complex };

// One worker's lines: a group of kLanes rows or columns gathered side by side, its transform and,
// for real rows, the split spectrum.
struct LineBuffers {
    std::vector<ComplexLanes> in, out, split;
};

// The plans of one 2-D transform, all had before the image is touched.
struct Plans2d {
    const FftPlan* rows = nullptr;
    const FftPlan* columns = nullptr;
    const std::vector<Complex>* split = nullptr;  // real rows of four or more texels
};

uint32 groupsOf(uint32 lines) {
    return (lines + kLanes - 1) / kLanes;
}

// The rows of a group side by side: value k of lane l is value k of row l, which with
// `halfLength` is (x[2k], x[2k + 1]) of its real parts. Lanes from `lanes` on are 0.
void gatherRows(ComplexLanes* in, Complex* const* rows, uint32 lanes, uint32 length, RowInput input,
                bool halfLength) {
    uint32 k = 0;
    // Four values of four rows at a time, turned into four values of four lanes.
    for (; length >= kLanes && k < length; k += kLanes) {
        FloatLanes re[kLanes] = {}, im[kLanes] = {};
        for (uint32 l = 0; l < lanes; ++l) {
            if (halfLength) {
                const FloatLanes low = fft::loadLanes(rows[l] + 2 * k, kLanes).re;
                const FloatLanes high = fft::loadLanes(rows[l] + 2 * k + kLanes, kLanes).re;
                re[l] = __builtin_shufflevector(low, high, 0, 2, 4, 6);
                im[l] = __builtin_shufflevector(low, high, 1, 3, 5, 7);
            } else {
                const ComplexLanes values = fft::loadLanes(rows[l] + k, kLanes);
                re[l] = values.re;
                if (input == RowInput::Complex) im[l] = values.im;
            }
        }
        fft::transpose4(re);
        fft::transpose4(im);
        for (uint32 j = 0; j < kLanes; ++j) in[k + j] = {re[j], im[j]};
    }
    for (; k < length; ++k) {
        in[k] = ComplexLanes{};
        for (uint32 l = 0; l < lanes; ++l) {
            in[k].re[l] = halfLength ? rows[l][2 * k].re : rows[l][k].re;
            in[k].im[l] = halfLength                   ? rows[l][2 * k + 1].re
                          : input == RowInput::Complex ? rows[l][k].im
                                                       : 0.0f;
        }
    }
}

// Values 0 ... count - 1 of each lane, times `scale`, back into its row.
void scatterRows(Complex* const* rows, uint32 lanes, const ComplexLanes* spectrum, uint32 count,
                 float scale) {
    uint32 k = 0;
    for (; k + kLanes <= count; k += kLanes) {
        FloatLanes re[kLanes], im[kLanes];
        for (uint32 j = 0; j < kLanes; ++j) {
            const ComplexLanes value = spectrum[k + j] * scale;
            re[j] = value.re;
            im[j] = value.im;
        }
        fft::transpose4(re);
        fft::transpose4(im);
        for (uint32 l = 0; l < lanes; ++l) fft::storeLanes(rows[l] + k, kLanes, {re[l], im[l]});
    }
    for (; k < count; ++k)
        for (uint32 l = 0; l < lanes; ++l)
            rows[l][k] = Complex{spectrum[k].re[l], spectrum[k].im[l]} * scale;
}

void rowPass(Vector2d<Complex>& image, RowInput input, FftDirection direction, const Plans2d& plans,
             std::vector<LineBuffers>& buffers, uint32 threads) {
    const uint32 w = image.width, h = image.height;
    const bool halfLength = input == RowInput::Real && w >= 4;
    const uint32 length = halfLength ? w / 2 : w;
    // Real rows keep values 0 ... w/2; the others follow by symmetry, X[k] = conj(X[w - k]).
    const uint32 stored = input == RowInput::Real ? w / 2 + 1 : w;
    const float scale = direction == FftDirection::Forward ? float(1.0 / w) : 1.0f;
    runBands(groupsOf(h), threads, [&](uint32 worker, uint32 g0, uint32 g1) {
        LineBuffers& lines = buffers[worker];
        for (uint32 g = g0; g < g1; ++g) {
            const uint32 y0 = g * kLanes, lanes = std::min(kLanes, h - y0);
            Complex* rows[kLanes];
            for (uint32 l = 0; l < lanes; ++l) rows[l] = image.data + uint64(y0 + l) * w;
            gatherRows(lines.in.data(), rows, lanes, length, input, halfLength);
            fft::transform(lines.out.data(), lines.in.data(), *plans.rows);
            const ComplexLanes* spectrum = lines.out.data();
            if (halfLength) {
                fft::splitRealSpectrum(lines.split.data(), spectrum, w, plans.split->data());
                spectrum = lines.split.data();
            }
            scatterRows(rows, lanes, spectrum, stored, scale);
            for (uint32 l = 0; l < lanes; ++l)
                for (uint32 k = stored; k < w; ++k) rows[l][k] = conjugate(rows[l][w - k]);
        }
    });
}

// Columns go kStripPacks groups at a time, so that a strip's texels of one row fill whole cache
// lines.
constexpr uint32 kStripPacks = 2;

// Transforms columns 0 ... `count` - 1.
void columnPass(Vector2d<Complex>& image, uint32 count, FftDirection direction,
                const Plans2d& plans, std::vector<LineBuffers>& buffers, uint32 threads) {
    const uint32 w = count, h = image.height;
    const float scale = direction == FftDirection::Forward ? float(1.0 / h) : 1.0f;
    const uint32 strips = (groupsOf(w) + kStripPacks - 1) / kStripPacks;
    runBands(strips, threads, [&](uint32 worker, uint32 s0, uint32 s1) {
        LineBuffers& lines = buffers[worker];
        for (uint32 s = s0; s < s1; ++s) {
            const uint32 x0 = s * kStripPacks * kLanes;
            const uint32 columns = std::min(kStripPacks * kLanes, w - x0);
            const uint32 packs = groupsOf(columns);
            // Pack p of the strip holds columns x0 + 4p ... x0 + 4p + 3.
            const auto lanesIn = [&](uint32 p) { return std::min(kLanes, columns - p * kLanes); };
            for (uint32 y = 0; y < h; ++y) {
                const Complex* row = image.data + uint64(y) * image.width + x0;
                for (uint32 p = 0; p < packs; ++p)
                    lines.in[p * h + y] = fft::loadLanes(row + p * kLanes, lanesIn(p));
            }
            for (uint32 p = 0; p < packs; ++p)
                fft::transform(lines.out.data() + p * h, lines.in.data() + p * h, *plans.columns);
            for (uint32 y = 0; y < h; ++y) {
                Complex* row = image.data + uint64(y) * image.width + x0;
                for (uint32 p = 0; p < packs; ++p)
                    fft::storeLanes(row + p * kLanes, lanesIn(p), lines.out[p * h + y] * scale);
            }
        }
    });
}

// The spectrum of real texels is conjugate-symmetric: X(k, l) = conjugate(X(w - k, h - l)), so
// the columns beyond w / 2 follow from those before.
void mirrorRightHalf(Vector2d<Complex>& image, uint32 threads) {
    const uint32 w = image.width, h = image.height;
    runBands(h, threads, [&](uint32, uint32 y0, uint32 y1) {
        for (uint32 y = y0; y < y1; ++y) {
            Complex* row = image.data + uint64(y) * w;
            const Complex* mirror = image.data + uint64((h - y) % h) * w;
            for (uint32 k = w / 2 + 1; k < w; ++k) row[k] = conjugate(mirror[w - k]);
        }
    });
}

bool transform2d(Vector2d<Complex>& image, RowInput input, FftDirection direction, uint32 threads) {
    const uint32 w = image.width, h = image.height;
    if (!isPowerOfTwo(w) || !isPowerOfTwo(h)) return false;
    if (threads == 0) threads = std::max(1u, os::numLogicalProcessors(-1));
    Plans2d plans;
    const bool halfLength = input == RowInput::Real && w >= 4;
    plans.rows = fftPlan(halfLength ? w / 2 : w, direction);
    plans.columns = fftPlan(h, direction);
    if (halfLength) plans.split = fftRealSplitTwiddles(w);
    if (!plans.rows || !plans.columns || (halfLength && !plans.split)) return false;
    const uint32 workers = std::min(threads, std::max(groupsOf(w), groupsOf(h)));
    const uint64 lineLength = std::max<uint64>(w, uint64(h) * kStripPacks);
    std::vector<LineBuffers> buffers;
    try {
        buffers.resize(workers);
        for (LineBuffers& lines : buffers) {
            lines.in.resize(lineLength);
            lines.out.resize(lineLength);
            if (halfLength) lines.split.resize(w / 2 + 1);
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    rowPass(image, input, direction, plans, buffers, workers);
    if (input == RowInput::Real) {
        columnPass(image, w / 2 + 1, direction, plans, buffers, workers);
        mirrorRightHalf(image, threads);
    } else {
        columnPass(image, w, direction, plans, buffers, workers);
    }
    return true;
}

}  // namespace

bool fft2dForward(Vector2d<Complex>& image, uint32 threads) {
    return transform2d(image, RowInput::Real, FftDirection::Forward, threads);
}

bool fft2d(Vector2d<Complex>& image, FftDirection direction, uint32 threads) {
    return transform2d(image, RowInput::Complex, direction, threads);
}

}  // namespace qm::vessa
