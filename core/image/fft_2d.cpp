#include <algorithm>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "core/image/fft.h"
#include "core/image/fft_kernel.h"
#include "corelib/os/processors.h"

namespace qm::vessa {

namespace {

using fft::ComplexLanes;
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

// Runs work(worker, first, end) over `count` items split into at most `threads` even bands (the
// first (count mod bands) one item longer), one thread per band beside the caller's, which
// takes band 0; all are joined before it returns. A band whose thread cannot be started runs on
// the calling thread.
template <class Work>
void runBands(uint32 count, uint32 threads, const Work& work) {
    const uint32 bands = std::min(count, threads);
    if (bands == 0) return;
    const uint32 base = count / bands, extra = count % bands;
    const auto first = [&](uint32 band) { return band * base + std::min(band, extra); };
    std::vector<std::thread> workers;
    workers.reserve(bands - 1);
    for (uint32 band = 1; band < bands; ++band) {
        try {
            workers.emplace_back(work, band, first(band), first(band + 1));
        } catch (const std::system_error&) {
            work(band, first(band), first(band + 1));
        }
    }
    work(0u, first(0), first(1));
    for (std::thread& worker : workers) worker.join();
}

uint32 groupsOf(uint32 lines) {
    return (lines + kLanes - 1) / kLanes;
}

void rowPass(Vector2d<Complex>& image, RowInput input, FftDirection direction, const Plans2d& plans,
             std::vector<LineBuffers>& buffers, uint32 threads) {
    const uint32 w = image.width, h = image.height;
    const bool halfLength = input == RowInput::Real && w >= 4;
    const uint32 length = halfLength ? w / 2 : w;
    const float scale = direction == FftDirection::Forward ? float(1.0 / w) : 1.0f;
    runBands(groupsOf(h), threads, [&](uint32 worker, uint32 g0, uint32 g1) {
        LineBuffers& lines = buffers[worker];
        for (uint32 g = g0; g < g1; ++g) {
            const uint32 y0 = g * kLanes, lanes = std::min(kLanes, h - y0);
            std::fill_n(lines.in.begin(), length, ComplexLanes{});
            for (uint32 l = 0; l < lanes; ++l) {
                const Complex* row = image.data + uint64(y0 + l) * w;
                for (uint32 k = 0; k < length; ++k) {
                    ComplexLanes& value = lines.in[k];
                    if (halfLength) {
                        value.re[l] = row[2 * k].re;
                        value.im[l] = row[2 * k + 1].re;
                    } else {
                        value.re[l] = row[k].re;
                        value.im[l] = input == RowInput::Real ? 0.0f : row[k].im;
                    }
                }
            }
            fft::transform(lines.out.data(), lines.in.data(), *plans.rows);
            const ComplexLanes* spectrum = lines.out.data();
            if (halfLength) {
                fft::splitRealSpectrum(lines.split.data(), spectrum, w, plans.split->data());
                spectrum = lines.split.data();
            }
            // Real rows: the upper half by symmetry, X[k] = conjugate(X[w - k]).
            const uint32 stored = input == RowInput::Real ? w / 2 + 1 : w;
            for (uint32 l = 0; l < lanes; ++l) {
                Complex* row = image.data + uint64(y0 + l) * w;
                for (uint32 k = 0; k < stored; ++k)
                    row[k] = Complex{spectrum[k].re[l], spectrum[k].im[l]} * scale;
                for (uint32 k = stored; k < w; ++k) row[k] = conjugate(row[w - k]);
            }
        }
    });
}

void columnPass(Vector2d<Complex>& image, FftDirection direction, const Plans2d& plans,
                std::vector<LineBuffers>& buffers, uint32 threads) {
    const uint32 w = image.width, h = image.height;
    const float scale = direction == FftDirection::Forward ? float(1.0 / h) : 1.0f;
    runBands(groupsOf(w), threads, [&](uint32 worker, uint32 g0, uint32 g1) {
        LineBuffers& lines = buffers[worker];
        for (uint32 g = g0; g < g1; ++g) {
            const uint32 x0 = g * kLanes, lanes = std::min(kLanes, w - x0);
            for (uint32 y = 0; y < h; ++y) {
                const Complex* row = image.data + uint64(y) * w + x0;
                ComplexLanes& value = lines.in[y];
                value = ComplexLanes{};
                for (uint32 l = 0; l < lanes; ++l) {
                    value.re[l] = row[l].re;
                    value.im[l] = row[l].im;
                }
            }
            fft::transform(lines.out.data(), lines.in.data(), *plans.columns);
            for (uint32 y = 0; y < h; ++y) {
                Complex* row = image.data + uint64(y) * w + x0;
                const ComplexLanes& value = lines.out[y];
                for (uint32 l = 0; l < lanes; ++l)
                    row[l] = Complex{value.re[l], value.im[l]} * scale;
            }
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
    std::vector<LineBuffers> buffers;
    try {
        buffers.resize(workers);
        for (LineBuffers& lines : buffers) {
            lines.in.resize(std::max(w, h));
            lines.out.resize(std::max(w, h));
            if (halfLength) lines.split.resize(w / 2 + 1);
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    rowPass(image, input, direction, plans, buffers, workers);
    columnPass(image, direction, plans, buffers, workers);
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
