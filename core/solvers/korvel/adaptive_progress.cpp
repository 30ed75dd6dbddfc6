// The adaptive render's step: the noise tracker's update and the progress estimate made from
// it, which ends the render when no pixel is left to sample.
#include <algorithm>

#include "core/image/tonemapping.h"
#include "core/solver/solver_old.h"
#include "core/solvers/korvel/solver.h"

namespace qm::vessa::korvel::cpu {

void Solver::adaptiveStep(float secondsLimit) {
    guiding::SensorNoise& tracker = adaptiveSampler.noise;
    Vector<uint32>& alive = adaptiveSampler.vPixelsAlive;
    const Tonemapping* tm = tonemapper();
    const auto map = [tm](const math::Vec3f& c) { return tm->apply(c); };
    tracker.update(sampleImage.pool(), alive, xyz, std::span<const ImageFloat, 8>(batchLuminance),
                   sampleImage.sampleCounts, guiding::ToneMap(map), exposure());
    const uint32 n = uint32(alive.size());
    AdaptiveProgress& p = progress;
    const double t = owner->renderTimer.seconds();
    if (tracker.noisyCount == 0 || t >= secondsLimit) {
        p.progress = 1;
        p.highWater = 1;
    } else {
        const double total = double(tracker.noisyCount) * tracker.maxSamples;
        const float r = total > 0 ? float(double(tracker.noisySamples) / total) : 0.0f;
        const float q = float(n) * p.inversePixelCount * float(n) * p.inversePixelCount;
        const float a =
            std::clamp((tracker.meanNoise - p.threshold) / (1 - p.threshold), 0.0f, 1.0f);
        const float e =
            (1 - a) * q + float(p.pixelCount - std::min(tracker.noisyCount, p.pixelCount)) *
                              p.inversePixelCount * (1 - q);
        const float f = std::clamp(float(t / secondsLimit), 0.0f, 0.9999f);
        const float m = std::max({f, r, e});
        float c, rate;
        if (!(m < 1)) {
            // The noisy pixels have their samples: done, rather than a span of 1 / 0.
            c = 1;
            rate = 1;
            p.highWater = 1;
            if (p.start == 0) p.inverseSpan = 1;
        } else if (m > p.highWater) {
            if (p.start == 0) {
                p.start = m;
                p.inverseSpan = 1 / (1 - m);
            }
            p.highWater = m;
            rate = 0.75f;
            c = m;
        } else {
            c = p.highWater;
            rate = p.highWater > 0.999f ? (p.highWater - 0.999f) * 100.00129f + 0.01f : 0.01f;
        }
        p.progress = (c - p.start) * p.inverseSpan * rate + (1 - rate) * p.progress;
        if (p.progress < f) p.progress = f;
    }
    // A progress of exactly 1 ends the render as an empty alive list does.
    if (n == 0 || p.progress == 1) owner->stopRequest();
}

}  // namespace qm::vessa::korvel::cpu
