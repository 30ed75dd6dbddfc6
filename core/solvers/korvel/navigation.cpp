// The navigation phase: the preview levels rendered one iteration each, an image shown for
// each, until the warm-up ends.
#include <limits>

#include "core/solver/quality_levels.h"
#include "core/solver/solver_old.h"
#include "core/solvers/korvel/solver.h"
#include "corelib/soft_assertions.h"

namespace qm::vessa::korvel::cpu {

float Solver::navigationProgress(bool interactive, const ProfileTimer& timer) {
    if (!interactive) return 0.0f;
    if (timer.count == 0) return -std::numeric_limits<float>::infinity();
    return -1.0f / (timer.watch.seconds() / float(timer.count));
}

bool Solver::startNavigation() {
    // The first iteration starts the path stages on every render thread.
    if (!runIteration(m_stageJob)) return false;
    ProfileTimer& timer = profile[kProfileIpr];
    timer.count = 1;
    timer.enabled = true;
    timer.watch = Stopwatch(false, clock);
    timer.watch.resume();
    const auto stopped = [this] { return owner->stopping || owner->aborting; };
    for (;;) {
        iterationSamples = 0;
        if (!runIteration(m_stageJob)) return false;
        const Tonemapping* tm = tonemapper();
        if (production.iterationCount >= production.firstDisplayLevel) {
            if (production.iterationCount > production.firstDisplayLevel && stopped()) return false;
            sampleImage.generateImageFromIPR_CPU(owner->colorSpace(), *tm, xyz, regionBegin,
                                                 regionSize, exposure());
            publishImage(String());
        }
        owner->lastLevel = uint32(samplesToLevel(1.0));
        const auto report = [&] {
            owner->showKorvelProgress(navigationProgress(ipr, timer), 0, targetNoise());
        };
        report();
        if (stopped()) return false;
        if (reportAssertions()) resetAssertions();
        production.step();
        timer.watch.stop();
        if (production.state != ProductionState::kWarmUp) {
            report();
            return true;
        }
        ++timer.count;
        timer.watch.resume();
    }
}

}  // namespace qm::vessa::korvel::cpu
