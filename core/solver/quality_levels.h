#pragma once

// Quality levels: a logarithmic measure of samples per pixel, level 1 = 1 sample and level 100 =
// 1,000,000 samples.
namespace qm::vessa {

double samplesToLevel(double samples);
double levelToSamples(double level);
// The whole samples a level asks for: -1 below level 0, 0 at level 0, otherwise the ceiling of
// levelToSamples with the level capped at 100.
int levelToSampleCount(int level);
// The level a sample count has reached, truncated toward zero.
unsigned levelOfSamples(double samples);

}  // namespace qm::vessa
