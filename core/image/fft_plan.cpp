#include "core/image/fft_plan.h"

#include <bit>
#include <cmath>
#include <memory>
#include <mutex>
#include <new>
#include <numbers>

namespace qm::vessa {

namespace {

// Lengths up to 2^31: no image side is longer.
constexpr uint32 kLongestLog2 = 31;

// exp(s 2 pi i k / n) for every k, the angle reduced to the first octant (unit pi / (4n)) before
// its sine and cosine are taken in double, so that the symmetric factors agree exactly.
void makeTwiddles(std::vector<Complex>& twiddles, uint32 n, FftDirection direction) {
    const double s = direction == FftDirection::Forward ? -1 : 1;
    const double phi = std::numbers::pi / (4.0 * n);
    const uint64 n8 = uint64(n) * 8;
    twiddles[0] = {1, 0};
    if (n % 2 == 0) twiddles[n / 2] = {-1, 0};
    for (uint32 k = 1; 2 * uint64(k) < n; ++k) {
        const uint64 k8 = uint64(k) * 8;
        double re, im;
        if (k8 < n8 / 8) {
            re = std::cos(double(k8) * phi), im = s * std::sin(double(k8) * phi);
        } else if (k8 < 2 * (n8 / 8)) {
            const double a = double(2 * uint64(n) - k8) * phi;
            re = std::sin(a), im = s * std::cos(a);
        } else if (k8 < 3 * (n8 / 8)) {
            const double a = double(k8 - 2 * uint64(n)) * phi;
            re = -std::sin(a), im = s * std::cos(a);
        } else {
            const double a = double(4 * uint64(n) - k8) * phi;
            re = -std::cos(a), im = s * std::sin(a);
        }
        twiddles[k] = {float(re), float(im)};
        twiddles[n - k] = {float(re), float(-im)};
    }
}

std::unique_ptr<FftPlan> makePlan(uint32 n, FftDirection direction) {
    auto plan = std::make_unique<FftPlan>();
    plan->length = n;
    plan->direction = direction;
    plan->twiddles.resize(n);
    makeTwiddles(plan->twiddles, n, direction);
    uint32 left = n;
    if (left == 1) {
        plan->radices.push_back(1);
        plan->remainders.push_back(1);
    }
    while (left > 1) {
        const uint32 radix = left % 4 == 0 ? 4 : 2;
        left /= radix;
        plan->radices.push_back(radix);
        plan->remainders.push_back(left);
    }
    return plan;
}

std::unique_ptr<std::vector<Complex>> makeSplitTwiddles(uint32 n) {
    auto table = std::make_unique<std::vector<Complex>>(n / 4 + 1);
    const float half = float(n / 2);
    for (uint32 k = 1; k <= n / 4; ++k) {
        // In single precision, as the split's own arithmetic.
        const float phase = -std::numbers::pi_v<float> * (float(k) / half + 0.5f);
        (*table)[k] = {std::cos(phase), std::sin(phase)};
    }
    return table;
}

// Made on first use and never destroyed: transforms may run until the process ends.
struct PlanCache {
    std::mutex mutex;
    std::unique_ptr<FftPlan> plans[2][kLongestLog2 + 1];
    std::unique_ptr<std::vector<Complex>> splitTwiddles[kLongestLog2 + 1];
};

PlanCache& planCache() {
    static PlanCache* cache = new PlanCache;
    return *cache;
}

bool plannable(uint64 n) {
    return isPowerOfTwo(n) && std::countr_zero(n) <= int(kLongestLog2);
}

// The entry, made under the cache's lock when missing; null when the memory cannot be had.
template <class T, class Make>
const T* cached(std::unique_ptr<T>& slot, Make make) {
    std::lock_guard lock(planCache().mutex);
    if (!slot) {
        try {
            slot = make();
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
    }
    return slot.get();
}

}  // namespace

bool isPowerOfTwo(uint64 n) {
    return std::has_single_bit(n);
}

const FftPlan* fftPlan(uint64 n, FftDirection direction) {
    if (!plannable(n)) return nullptr;
    auto& slot = planCache().plans[int(direction)][std::countr_zero(n)];
    return cached(slot, [&] { return makePlan(uint32(n), direction); });
}

const std::vector<Complex>* fftRealSplitTwiddles(uint64 n) {
    if (!plannable(n) || n < 4) return nullptr;
    auto& slot = planCache().splitTwiddles[std::countr_zero(n)];
    return cached(slot, [&] { return makeSplitTwiddles(uint32(n)); });
}

}  // namespace qm::vessa
