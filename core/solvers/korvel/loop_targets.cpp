#include "core/solvers/korvel/loop_targets.h"

#include <algorithm>

namespace qm::vessa::korvel::cpu {

namespace {

constexpr double kNoLimit = 4294967295.0;
constexpr double kSecondsPerSaveStep = 600;

}  // namespace

uint32 sampleTargetOf(double samplesLimit, int32 targetNoise) {
    const double x = samplesLimit * 1000;
    double target;
    if (x > 1e-6)  // false for a NaN, which sets no limit of its own
        target = std::max(x, 1.0);
    else if (targetNoise < 1)
        target = kNoLimit;
    else
        target = (11 - std::clamp(targetNoise, 1, 10)) * 100000.0;
    // Truncated, saturating at the largest count rather than converting out of range.
    return uint32(std::min(target, kNoLimit));
}

float timeLimitOf(bool limited, double seconds) {
    constexpr double kNone = 1e24;
    return float(limited && seconds > 0 ? std::min(seconds, kNone) : kNone);
}

double saveIntervalOf(int64 saveImage) {
    return saveImage < 1 ? 0.0 : double(saveImage) * kSecondsPerSaveStep;
}

}  // namespace qm::vessa::korvel::cpu
