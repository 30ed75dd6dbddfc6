/*
 * Converts between samples per pixel and quality level with a shifted logarithm and its inverse.
 */
#include "core/solver/quality_levels.h"

#include <algorithm>
#include <cmath>

namespace qm::vessa {

namespace {
// Fitted so that level 1 is one sample and level 100 a million.
constexpr double kSampleScale = 0.065520147662814;
constexpr double kOffset = 1.0517644668592305;
constexpr double kLevelScale = 9.017027644840859;
// This and kSamplesPerStep are the reciprocals of kLevelScale and kSampleScale; changing one of a
// pair alone breaks the round trip.
constexpr double kLevelRate = 0.11090129024636576;
constexpr double kSamplesPerStep = 15.262480865371288;
}  // namespace

double samplesToLevel(double samples) {
    return std::log(samples * kSampleScale + kOffset) * kLevelScale;
}

double levelToSamples(double level) {
    return (std::exp(level * kLevelRate) - kOffset) * kSamplesPerStep;
}

int levelToSampleCount(int level) {
    if (level < 0) return -1;
    if (level == 0) return 0;
    // Level 10 gives about 30.2 samples, hence 31.
    return int(std::ceil(levelToSamples(double(std::min(level, 100)))));
}

unsigned levelOfSamples(double samples) {
    return unsigned(samplesToLevel(samples));
}

}  // namespace qm::vessa
