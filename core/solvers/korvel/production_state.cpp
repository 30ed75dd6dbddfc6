/*
 * Moves a render through its phases and decides when its image is rebuilt. step counts iterations
 * and time, and ends warm-up and navigation sampling after fixed numbers of iterations; the move
 * from converging to adaptive comes from updateEnergy instead. shouldRefresh spends the seconds
 * that step gathers, so its once-a-second rhythm depends on step being called for each iteration.
 */
#include "core/solvers/korvel/production_state.h"

#include <limits>

#include "corelib/log_dev.h"
#include "corelib/string.h"

namespace qm::vessa::korvel::cpu {

namespace {

constexpr uint32 kWarmUpIterations = 5;
constexpr uint32 kNavigationSamplingIterations = 8;
constexpr uint32 kConvergedChanges = 4;
constexpr float kConvergedPercent = 0.5f;

}  // namespace

void ProductionState::reset(uint32 firstLevel) {
    firstDisplayLevel = firstLevel;
    iterationIndex = 0;
    state = kWarmUp;
    iterationCount = 0;
    stopwatch.restart();
    accumulatedSeconds = 0;
}

void ProductionState::step() {
    ++iterationCount;
    accumulatedSeconds += stopwatch.seconds();
    stopwatch.restart();
    switch (state) {
        case kWarmUp:
            // The fifth step only changes phase; navigation sampling's own counters begin with the
            // next one.
            if (iterationCount < kWarmUpIterations) break;
            state = kNavigationSampling;
            iterationCount = 0;
            samplesPerPixel = 0;
            iterationIndex = 0;
            refinement[0] = refinement[1] = 1;
            // Zero makes the next updateEnergy take its value as a new baseline.
            energy = 0;
            percentage = std::numeric_limits<float>::max();
            convergedCount = 0;
            break;
        case kNavigationSampling:
            ++iterationIndex;
            ++samplesPerPixel;
            if (iterationCount < kNavigationSamplingIterations) break;
            logDevInfo("START PRODUCTION_ENERGY_CONVERGING %u", iterationIndex);
            state = kConverging;
            iterationCount = 0;
            break;
        case kConverging:
            samplesPerPixel += 8;
            ++iterationIndex;
            break;
        case kAdaptive:
            samplesPerPixel = 0;
            ++iterationIndex;
            break;
        default:
            break;
    }
}

bool ProductionState::shouldRefresh() {
    if (state != kAdaptive) return true;
    // Iterations of 0.4 seconds refresh at the third, at 1.2; the excess is dropped, not carried
    // over.
    if (!(accumulatedSeconds > 1.0f)) return false;
    accumulatedSeconds = 0;
    return true;
}

void ProductionState::updateEnergy(float e) {
    // Written negated so that a stored NaN, like zero, is replaced rather than divided by.
    if (!(energy >= 1e-24f)) {
        logDevInfoTs("First Energy: %g", double(e));
        energy = e;
        percentage = 100;
        convergedCount = 0;
        return;
    }
    const float change = (e / energy - 1) * 100;
    // The numbers go in as text, never as a format.
    const String text =
        String::format("Energy: %g -> %g | Percentage : %g -> %g %%", double(energy), double(e),
                       double(percentage), double(change));
    logDevInfoTs("%s", text.buf());
    // Compared on the energies: the change itself rounds an exact half percent just below it.
    // An energy that is not a number counts as moved.
    const bool moved = !(e < energy * (1 + kConvergedPercent * 0.01f));
    energy = e;
    percentage = change;
    if (moved) {
        convergedCount = 0;
        return;
    }
    // Each energy is compared with the one before it, and the baseline does not count, so at least
    // five calls are needed.
    if (++convergedCount < kConvergedChanges) return;
    state = kAdaptive;
    logDevInfo("START PRODUCTION_ADAPTATIVE %u", iterationIndex);
    iterationCount = 0;
}

}  // namespace qm::vessa::korvel::cpu
