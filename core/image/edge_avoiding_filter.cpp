#include "core/image/edge_avoiding_filter.h"

#include <xmmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>

#include "corelib/thread_region.h"
#include "corelib/thread_region_pool.h"

namespace qm::vessa::denoiser {

namespace {

// Four pixels of a row at once. Every pixel goes through the same operations in the same order,
// whichever lane or thread takes it, so the result does not depend on how rows are shared.
typedef float Lanes __attribute__((vector_size(16)));
typedef int32 IntLanes __attribute__((vector_size(16)));
constexpr uint32 kLanes = 4;

// The colour term is max(0, d - N) / (s N): d the mean squared difference of two
// pixels' patches over three channels, N = 3 (v_p + v_q) what noise alone makes it on average.
// With albedo or normal guides 3 kept a rendered room's light borders and walls best among 1 to
// 8, from 32 x 32 to 256 x 256 pixels and over three seeds. Without them the colour term alone
// stops at edges, and more than 2 lets a step lose a tenth of its height.
constexpr float kGuidedColourScale = 3.0f;
constexpr float kColourScale = 2.0f;
// Keeps the colour term finite where the image has no noise.
constexpr float kVarianceFloor = 1e-10f;
// Albedo and normal deviations the edge-stopping terms tolerate.
constexpr float kAlbedoSigma = 0.1f;
constexpr float kNormalSigma = 0.3f;
constexpr float kAlbedoScale = 1 / (kAlbedoSigma * kAlbedoSigma);
constexpr float kNormalScale = 1 / (kNormalSigma * kNormalSigma);
// The noise estimate compares a pixel only with neighbours of the same surface: albedo and
// normal within two of the deviations above.
constexpr float kAlbedoSimilar = 4 * kAlbedoSigma * kAlbedoSigma;
constexpr float kNormalSimilar = 4 * kNormalSigma * kNormalSigma;
// The second estimate leaves out neighbours further than this many deviations of the first.
constexpr float kNoiseCut = 3;
// The first noise estimate is a pixel's squared difference to its nearest neighbour on the same
// surface, over 6 kNearestShare: in pure noise that difference is 6 v on average and the smallest
// of four 0.4069 of it (by simulation). A smaller share makes the first estimate the looser cut
// for the second; 0.3 kept the most noise out of the rendered room without blurring a clean
// edge.
constexpr float kNearestShare = 0.3f;
// The squared residuals are averaged over (2 r + 1)^2 pixels.
constexpr int32 kWindowRadius = 2;
// The linear B-spline of the à-trous transform.
constexpr float kTaps[3] = {0.25f, 0.5f, 0.25f};

constexpr uint32 kMaxIterations = 5;
// The colour term compares patches of (2 r + 1)^2 pixels; 2 blurred more than it kept.
constexpr int32 kPatchRadius = 1;
// Columns outside the image on either side, read as pixels that take no part: the widest step
// and its patch's half width, the variance window, and on the right the lanes of a row's last
// group.
constexpr uint32 kPad = (1u << (kMaxIterations - 1)) + uint32(kPatchRadius);
static_assert(kPad >= uint32(kWindowRadius));

inline Lanes splat(float v) {
    return Lanes{v, v, v, v};
}
inline Lanes load(const float* p) {
    Lanes v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline void store(float* p, Lanes v, uint32 count) {
    std::memcpy(p, &v, count * sizeof(float));
}
inline Lanes square(Lanes v) {
    return v * v;
}
inline Lanes select(IntLanes mask, Lanes yes, Lanes no) {
    return mask ? yes : no;
}

// exp(-e) for e >= 0 as 2^-(e log2 e): the integer part goes into the exponent bits and a cubic
// gives 2 to the fraction (relative error below 1e-4, plenty for a weight). Past 126 binary
// orders (and for NaN) the result is the smallest normal float, which weighs nothing beside the
// centre.
inline Lanes expNegative(Lanes e) {
    const Lanes t = e * splat(1.44269504f);
    const Lanes clamped = select(t < splat(126.0f), t, splat(126.0f));
    const Lanes z = splat(127.0f) - clamped;  // in [1, 127]
    const IntLanes i = __builtin_convertvector(z, IntLanes);
    const Lanes f = z - __builtin_convertvector(i, Lanes);
    Lanes p = splat(7.8024521e-2f);
    p = p * f + splat(0.22606716f);
    p = p * f + splat(0.69583354f);
    p = p * f + splat(0.99992520f);
    Lanes scale;
    const IntLanes bits = i << 23;
    std::memcpy(&scale, &bits, sizeof scale);
    return p * scale;
}

// Planes of width x height floats with kPad columns of zeros on each side, all in one block:
// row y of every plane together, so that what a pixel's neighbourhood reads lies close.
class Planes {
public:
    bool create(uint32 width, uint32 height, uint32 count) {
        m_stride = (uint64(width) + 2 * kPad + kLanes + kLanes - 1) / kLanes * kLanes;
        m_count = count;
        // Zeroed once: the padding must read as pixels of no weight for the whole run.
        m_block.reset(static_cast<float*>(std::calloc(m_stride * height * count, sizeof(float))));
        return m_block != nullptr;
    }
    float* row(uint32 plane, uint32 y) const {
        return m_block.get() + (uint64(y) * m_count + plane) * m_stride + kPad;
    }

private:
    struct Free {
        void operator()(float* p) const { std::free(p); }
    };
    std::unique_ptr<float, Free> m_block;
    uint64 m_stride = 0;
    uint64 m_count = 0;
};

// Which planes hold what; the filter swaps the value and spare sets between iterations.
struct Layout {
    uint32 value[3];
    uint32 spare[3];
    // The values the colour term compares: the value planes, or their compressed copies.
    uint32 key[3];
    uint32 variance;
    uint32 spareVariance;
    uint32 albedo[3];
    uint32 normal[3];
    uint32 ok;  // 1 for a pixel that takes part, 0 otherwise and outside the image
};

// While it lives, the thread's SSE unit takes denormal inputs and results as zero (MXCSR bits
// 15 and 6): weights far below the centre's would otherwise slow the filter tenfold, as
// denormal arithmetic runs in microcode. Every row runs so, whichever thread takes it.
class DenormalsFlushed {
public:
    DenormalsFlushed() : m_saved(_mm_getcsr()) { _mm_setcsr(m_saved | (1u << 15) | (1u << 6)); }
    ~DenormalsFlushed() { _mm_setcsr(m_saved); }
    DenormalsFlushed(const DenormalsFlushed&) = delete;
    DenormalsFlushed& operator=(const DenormalsFlushed&) = delete;

private:
    unsigned m_saved;
};

// The rows of one pass, shared among the pool's workers.
using Pool = ThreadRegionPoolT<ThreadRegion>;
template <class RowPass>
void forEachRow(Pool& pool, uint32 height, const RowPass& pass) {
    pool.runRange(height, [&](ThreadRegion& worker) {
        const DenormalsFlushed flushed;
        worker.forEachItem(pass);
    });
}

// What one filtering of a set of value planes reads.
struct Run {
    const Planes& planes;
    Layout& layout;
    uint32 width;
    uint32 height;
    bool albedo;  // guided by the albedo planes
    bool normal;
    bool hdr;
};

// Pointers to the three planes of a set at row y.
struct Rows3 {
    float* c[3];
    Rows3(const Planes& planes, const uint32 (&set)[3], uint32 y) {
        for (int k = 0; k < 3; ++k) c[k] = planes.row(set[k], y);
    }
    Lanes at(int k, int64 x) const { return load(c[k] + x); }
};

inline Lanes squaredDistance(const Rows3& a, const Lanes (&p)[3], int64 x) {
    return square(p[0] - a.at(0, x)) + square(p[1] - a.at(1, x)) + square(p[2] - a.at(2, x));
}

inline void loadPixel(const Rows3& rows, int64 x, Lanes (&out)[3]) {
    for (int k = 0; k < 3; ++k) out[k] = rows.at(k, x);
}

// The first half of the noise estimate at row y, per channel, into the first spare plane; the
// second gets 1 where that worked. The first time, it is the squared difference to the nearest
// neighbour on the same surface (see kNearestShare): beside an edge of a clean image one
// neighbour is still on the pixel's own side, where a mean of all four would pass the edge for
// noise. With `withinNoise` it is the squared difference between the pixel and the mean of the
// neighbours on the same surface within kNoiseCut deviations of that first estimate, scaled to
// the variance of one pixel (a residual against the mean of n others has n / (n + 1) of its
// variance more).
template <bool Albedo, bool Normal>
void residualRow(const Run& run, uint32 y, bool withinNoise) {
    const Planes& P = run.planes;
    const Layout& L = run.layout;
    const Rows3 key(P, L.key, y), albedo(P, L.albedo, y), normal(P, L.normal, y);
    const float* ok = P.row(L.ok, y);
    const float* variance = P.row(L.variance, y);
    float* residual = P.row(L.spare[0], y);
    float* counted = P.row(L.spare[1], y);
    struct Neighbour {
        int32 dx, dy;
    };
    constexpr Neighbour kNeighbours[4] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    for (uint32 x = 0; x < run.width; x += kLanes) {
        Lanes kp[3], ap[3], np[3];
        loadPixel(key, x, kp);
        if constexpr (Albedo) loadPixel(albedo, x, ap);
        if constexpr (Normal) loadPixel(normal, x, np);
        // Two pixels' squared colour difference has mean 3 (v_p + v_q), about 6 v_p.
        const Lanes cut = withinNoise ? load(variance + x) * splat(kNoiseCut * kNoiseCut * 6)
                                      : splat(std::numeric_limits<float>::infinity());
        Lanes sum[3] = {}, n = {};
        Lanes nearest = splat(std::numeric_limits<float>::infinity());
        for (const Neighbour& d : kNeighbours) {
            const int64 yq = int64(y) + d.dy;
            if (yq < 0 || yq >= int64(run.height)) continue;
            const int64 xq = int64(x) + d.dx;
            const uint32 row = uint32(yq);
            const Rows3 keyQ(P, L.key, row), albedoQ(P, L.albedo, row), normalQ(P, L.normal, row);
            Lanes m = load(P.row(L.ok, row) + xq);
            if constexpr (Albedo)
                m = select(squaredDistance(albedoQ, ap, xq) < splat(kAlbedoSimilar), m, Lanes{});
            if constexpr (Normal)
                m = select(squaredDistance(normalQ, np, xq) < splat(kNormalSimilar), m, Lanes{});
            const Lanes distance = squaredDistance(keyQ, kp, xq);
            nearest = select((m > Lanes{}) & (distance < nearest), distance, nearest);
            m = select(distance <= cut, m, Lanes{});
            for (int k = 0; k < 3; ++k) sum[k] += m * keyQ.at(k, xq);
            n += m;
        }
        const Lanes others = select(n > splat(1.0f), n, splat(1.0f));
        Lanes squares = {};
        for (int k = 0; k < 3; ++k) squares += square(kp[k] - sum[k] / others);
        const Lanes flag = select(n > Lanes{}, load(ok + x), Lanes{});
        const Lanes variance =
            withinNoise ? squares * splat(1.0f / 3) / (splat(1.0f) + splat(1.0f) / others)
                        : select(n > Lanes{}, nearest, Lanes{}) * splat(1 / (6 * kNearestShare));
        const uint32 count = std::min(kLanes, run.width - x);
        store(residual + x, variance * flag, count);
        store(counted + x, flag, count);
    }
}

// The second half: each pixel's variance is the mean of the estimates in its window.
void windowRow(const Run& run, uint32 y) {
    const Planes& P = run.planes;
    const Layout& L = run.layout;
    float* variance = P.row(L.variance, y);
    const int64 y0 = std::max<int64>(0, int64(y) - kWindowRadius);
    const int64 y1 = std::min<int64>(run.height - 1, int64(y) + kWindowRadius);
    for (uint32 x = 0; x < run.width; x += kLanes) {
        Lanes sum = {}, n = {};
        for (int64 yq = y0; yq <= y1; ++yq) {
            const float* residual = P.row(L.spare[0], uint32(yq));
            const float* counted = P.row(L.spare[1], uint32(yq));
            for (int64 dx = -kWindowRadius; dx <= kWindowRadius; ++dx) {
                sum += load(residual + x + dx);
                n += load(counted + x + dx);
            }
        }
        store(variance + x, sum / select(n > splat(1.0f), n, splat(1.0f)),
              std::min(kLanes, run.width - x));
    }
}

// The rows of the patch around row y: each one's colour planes and ok plane, and whether it
// lies inside the image.
struct PatchRows {
    static constexpr int32 kRows = 2 * kPatchRadius + 1;
    const float* key[kRows][3];
    const float* ok[kRows];
    bool inside[kRows];
    PatchRows(const Run& run, int64 y) {
        for (int32 k = 0; k < kRows; ++k) {
            const int64 r = y - kPatchRadius + k;
            inside[k] = r >= 0 && r < int64(run.height);
            const uint32 row = uint32(std::clamp<int64>(r, 0, int64(run.height) - 1));
            for (int c = 0; c < 3; ++c) key[k][c] = run.planes.row(run.layout.key[c], row);
            ok[k] = run.planes.row(run.layout.ok, row);
        }
    }
};

// The mean squared colour difference of the patches around x in `a` and xq in `b`, over the
// patch pixels that take part in both.
inline Lanes patchDistance(const PatchRows& a, int64 x, const PatchRows& b, int64 xq) {
    Lanes sum = {}, count = {};
    for (int32 k = 0; k < PatchRows::kRows; ++k) {
        if (!a.inside[k] || !b.inside[k]) continue;
        for (int64 dx = -kPatchRadius; dx <= kPatchRadius; ++dx) {
            const Lanes m = load(a.ok[k] + x + dx) * load(b.ok[k] + xq + dx);
            Lanes d = {};
            for (int c = 0; c < 3; ++c)
                d += square(load(a.key[k][c] + x + dx) - load(b.key[k][c] + xq + dx));
            sum += m * d;
            count += m;
        }
    }
    return sum / select(count > splat(1.0f), count, splat(1.0f));
}

// One à-trous iteration at row y with neighbours `step` pixels apart, from the value planes
// into the spare ones. The colour term compares 3 x 3 patches rather than pixels: at a light's
// border, where one pixel's noise spans the whole step from the wall to the face, the rows
// around it still tell a border pixel from a face pixel, and the noise both patches are expected
// to differ by is taken off first.
template <bool Albedo, bool Normal>
void iterationRow(const Run& run, uint32 y, uint32 step) {
    const Planes& P = run.planes;
    const Layout& L = run.layout;
    const Rows3 albedo(P, L.albedo, y), normal(P, L.normal, y);
    const PatchRows patch(run, y);
    const Rows3 out(P, L.spare, y);
    const float* variance = P.row(L.variance, y);
    const float* ok = P.row(L.ok, y);
    float* outVariance = P.row(L.spareVariance, y);
    // The three neighbour rows, the same for every pixel of the row.
    struct NeighbourRow {
        bool inside;
        PatchRows patch;
        Rows3 value, albedo, normal;
        const float* variance;
        const float* ok;
        NeighbourRow(const Run& run, int64 yq)
            : inside(yq >= 0 && yq < int64(run.height)),
              patch(run, yq),
              value(run.planes, run.layout.value, clampedRow(run, yq)),
              albedo(run.planes, run.layout.albedo, clampedRow(run, yq)),
              normal(run.planes, run.layout.normal, clampedRow(run, yq)),
              variance(run.planes.row(run.layout.variance, clampedRow(run, yq))),
              ok(run.planes.row(run.layout.ok, clampedRow(run, yq))) {}
        static uint32 clampedRow(const Run& run, int64 yq) {
            return uint32(std::clamp<int64>(yq, 0, int64(run.height) - 1));
        }
    };
    const NeighbourRow rows[3] = {NeighbourRow(run, int64(y) - int64(step)),
                                  NeighbourRow(run, int64(y)),
                                  NeighbourRow(run, int64(y) + int64(step))};
    constexpr float scale = Albedo || Normal ? kGuidedColourScale : kColourScale;
    for (uint32 x = 0; x < run.width; x += kLanes) {
        Lanes ap[3], np[3];
        if constexpr (Albedo) loadPixel(albedo, x, ap);
        if constexpr (Normal) loadPixel(normal, x, np);
        const Lanes vp = load(variance + x);
        Lanes sum0 = {}, sum1 = {}, sum2 = {}, weights = {}, varianceSum = {};
        for (int32 jy = -1; jy <= 1; ++jy) {
            const NeighbourRow& q = rows[jy + 1];
            if (!q.inside) continue;
            for (int32 jx = -1; jx <= 1; ++jx) {
                const int64 xq = int64(x) + jx * int64(step);
                const Lanes vq = load(q.variance + xq);
                // Two pixels of the noise differ by 3 (v_p + v_q) squared on average.
                const Lanes noise = splat(3.0f) * (vp + vq);
                const Lanes excess = patchDistance(patch, x, q.patch, xq) - noise;
                Lanes e = select(excess > Lanes{}, excess, Lanes{}) /
                          (splat(scale) * noise + splat(kVarianceFloor));
                if constexpr (Albedo) e += squaredDistance(q.albedo, ap, xq) * splat(kAlbedoScale);
                if constexpr (Normal) e += squaredDistance(q.normal, np, xq) * splat(kNormalScale);
                const Lanes w =
                    expNegative(e) * load(q.ok + xq) * splat(kTaps[jy + 1] * kTaps[jx + 1]);
                sum0 += w * q.value.at(0, xq);
                sum1 += w * q.value.at(1, xq);
                sum2 += w * q.value.at(2, xq);
                weights += w;
                varianceSum += w * w * vq;
            }
        }
        // A pixel that takes part has its own weight in the sum; one that does not may have
        // none, and its result is never read.
        const Lanes inverse = splat(1.0f) / (weights + (splat(1.0f) - load(ok + x)));
        const uint32 count = std::min(kLanes, run.width - x);
        store(out.c[0] + x, sum0 * inverse, count);
        store(out.c[1] + x, sum1 * inverse, count);
        store(out.c[2] + x, sum2 * inverse, count);
        store(outVariance + x, varianceSum * inverse * inverse, count);
    }
}

// The compressed copy log(1 + x) of the value planes, negative values taken as 0. It is about x
// for small values and grows with the ratio of bright ones: a light's face of 10 and its
// half-covered border of 5 stay 0.61 apart. x / (1 + x) would put them 0.08 apart, within what
// the noise of a dim wall beside them lets through, and blur the border into the face.
void keyRow(const Run& run, uint32 y) {
    const Rows3 value(run.planes, run.layout.value, y), key(run.planes, run.layout.key, y);
    for (uint32 x = 0; x < run.width; ++x)
        for (int k = 0; k < 3; ++k) key.c[k][x] = std::log1p(std::max(value.c[k][x], 0.0f));
}

template <class Row>
void dispatchGuides(const Run& run, Row&& row) {
    if (run.albedo && run.normal)
        row(std::integral_constant<int, 3>{});
    else if (run.albedo)
        row(std::integral_constant<int, 1>{});
    else if (run.normal)
        row(std::integral_constant<int, 2>{});
    else
        row(std::integral_constant<int, 0>{});
}

// Estimates the noise of the value planes, then filters them; afterwards the layout's value
// (and variance) planes hold the result.
void filterValues(Pool& pool, const Run& run, uint32 iterations) {
    Layout& L = run.layout;
    auto keepKeyInStep = [&] {
        if (run.hdr)
            forEachRow(pool, run.height, [&](uint32 y) { keyRow(run, y); });
        else
            std::copy_n(L.value, 3, L.key);
    };
    keepKeyInStep();
    // The noise, estimated twice: the second time without the neighbours the first estimate
    // says lie beyond the noise.
    for (const bool withinNoise : {false, true}) {
        dispatchGuides(run, [&](auto guides) {
            constexpr int kind = decltype(guides)::value;
            forEachRow(pool, run.height, [&](uint32 y) {
                residualRow<bool(kind & 1), bool(kind & 2)>(run, y, withinNoise);
            });
        });
        forEachRow(pool, run.height, [&](uint32 y) { windowRow(run, y); });
    }
    for (uint32 i = 0; i < iterations; ++i) {
        const uint32 step = 1u << i;
        // Rows in chains y, y + step, y + 2 step, ...: each row then reads two of the three rows
        // its predecessor read, while they are still in the cache.
        const uint32 chain = (run.height + step - 1) / step;
        dispatchGuides(run, [&](auto guides) {
            constexpr int kind = decltype(guides)::value;
            forEachRow(pool, chain * step, [&](uint32 item) {
                const uint32 y = item % chain * step + item / chain;
                if (y < run.height) iterationRow<bool(kind & 1), bool(kind & 2)>(run, y, step);
            });
        });
        for (int k = 0; k < 3; ++k) std::swap(L.value[k], L.spare[k]);
        std::swap(L.variance, L.spareVariance);
        keepKeyInStep();
    }
}

inline void readPixel(const ImageBinding& image, uint32 x, uint32 y, float (&out)[3]) {
    std::memcpy(out, image.pixel(x, y), sizeof out);
}

bool finite3(const float (&v)[3]) {
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

}  // namespace

bool sameImage(const ImageBinding& a, const ImageBinding& b) {
    return a.pixel(0, 0) == b.pixel(0, 0) && a.pixelStride == b.pixelStride &&
           a.rowStride == b.rowStride;
}

bool overlapping(const ImageBinding& a, const ImageBinding& b) {
    auto begin = [](const ImageBinding& i) { return reinterpret_cast<uintptr_t>(i.pixel(0, 0)); };
    auto end = [](const ImageBinding& i) {
        return reinterpret_cast<uintptr_t>(i.pixel(i.width - 1, i.height - 1)) + 3 * sizeof(float);
    };
    return begin(a) < end(b) && begin(b) < end(a);
}

uint32 iterationsForQuality(int quality) {
    switch (quality) {
        case 0:
        case 6:
            return 5;
        case 5:
            return 4;
        case 4:
            return 3;
        default:
            return 0;
    }
}

bool runEdgeAvoidingFilter(const FilterInputs& in) {
    // Without colour the auxiliary image is the value filtered, guided by nothing.
    const ImageBinding& source = in.color ? *in.color : in.albedo ? *in.albedo : *in.normal;
    const ImageBinding* albedo = in.color ? in.albedo : nullptr;
    const ImageBinding* normal = in.color ? in.normal : nullptr;
    const bool hdr = in.color && in.hdr;
    const uint32 width = uint32(source.width), height = uint32(source.height);
    const uint32 iterations = std::min(in.iterations, kMaxIterations);

    // value, spare, key (with hdr), variance, spare variance, albedo, normal, ok
    Layout L{};
    uint32 count = 0;
    auto take = [&](uint32(&set)[3]) {
        for (uint32& plane : set) plane = count++;
    };
    take(L.value);
    take(L.spare);
    if (hdr) take(L.key);
    L.variance = count++;
    L.spareVariance = count++;
    if (albedo) take(L.albedo);
    if (normal) take(L.normal);
    L.ok = count++;
    Planes planes;
    if (!planes.create(width, height, count)) return false;

    Pool pool;
    pool.start(std::min(in.threads, height));

    // The inputs into the planes; a pixel with a value that is not finite takes no part.
    forEachRow(pool, height, [&](uint32 y) {
        const Rows3 value(planes, L.value, y), a(planes, L.albedo, y), n(planes, L.normal, y);
        float* ok = planes.row(L.ok, y);
        for (uint32 x = 0; x < width; ++x) {
            float c[3], av[3] = {}, nv[3] = {};
            readPixel(source, x, y, c);
            if (albedo) readPixel(*albedo, x, y, av);
            if (normal) readPixel(*normal, x, y, nv);
            const bool valid = finite3(c) && finite3(av) && finite3(nv);
            for (int k = 0; k < 3; ++k) {
                value.c[k][x] = valid ? c[k] : 0;
                if (albedo) a.c[k][x] = valid ? av[k] : 0;
                if (normal) n.c[k][x] = valid ? nv[k] : 0;
            }
            ok[x] = valid ? 1 : 0;
        }
    });

    // Noisy auxiliary images are cleaned alone first, each in turn taking the value's place.
    auto cleanAlone = [&](uint32(&set)[3]) {
        Layout alone = L;
        std::copy_n(set, 3, alone.value);
        filterValues(pool, {planes, alone, width, height, false, false, false}, iterations);
        std::copy_n(alone.value, 3, set);
        std::copy_n(alone.spare, 3, L.spare);
        L.variance = alone.variance;
        L.spareVariance = alone.spareVariance;
    };
    if (!in.cleanAux) {
        if (albedo) cleanAlone(L.albedo);
        if (normal) cleanAlone(L.normal);
    }
    filterValues(pool, {planes, L, width, height, albedo != nullptr, normal != nullptr, hdr},
                 iterations);

    // The result; pixels that took no part keep the source's value.
    const ImageBinding& output = *in.output;
    const bool inPlace = sameImage(output, source);
    forEachRow(pool, height, [&](uint32 y) {
        const Rows3 value(planes, L.value, y);
        const float* ok = planes.row(L.ok, y);
        for (uint32 x = 0; x < width; ++x) {
            float c[3];
            if (ok[x] != 0) {
                for (int k = 0; k < 3; ++k) c[k] = value.c[k][x];
            } else if (inPlace) {
                continue;
            } else {
                readPixel(source, x, y, c);
            }
            std::memcpy(output.pixel(x, y), c, sizeof c);
        }
    });
    return true;
}

}  // namespace qm::vessa::denoiser
