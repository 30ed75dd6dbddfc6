// The navigation phase: the preview levels rendered one iteration each, an image shown for
// each, until the warm-up ends.
#include <limits>

#include "core/solver/quality_levels.h"
#include "core/solver/solver_old.h"
#include "core/solvers/korvel/solver.h"
#include "corelib/soft_assertions.h"

namespace qm::vessa::korvel::cpu {

// The rate is negated iterations per second: 10 iterations in 2 seconds give -1 / 0.2 = -5. A
// final render reports 0 instead.
float Solver::navigationProgress(bool interactive, const ProfileTimer& timer) {
    if (!interactive) return 0.0f;
    // Dividing by a zero count would end in -0 or NaN, so the missing rate is given as minus
    // infinity.
    if (timer.count == 0) return -std::numeric_limits<float>::infinity();
    return -1.0f / (timer.watch.seconds() / float(timer.count));
}

// Weights the light group images by their multipliers and writes the sum into xyz, for each
// representative pixel of the current preview level and the pixels it stands for.
void Solver::spreadLightGroups(RegionPool& pool) {
    readGroupMultipliers();
    const uint32 level = production.iterationCount;
    // The level indexes previewLevels.lists, so iterations past the preview levels must leave
    // here.
    if (lightGroups.empty() || level >= PreviewLevels::kLevels) return;
    const PixelLevelList& list = previewLevels.lists[level];
    if (list.entries.empty()) return;
    const uint32 width = xyz.width;
    pool.runRegion(0, 0, width, xyz.height, false, [&](ThreadRegion& worker) {
        worker.forEachPixel([&](uint32 x, uint32 y) {
            const uint32 pixel = y * width + x;
            // The entries serve two uses: at a pixel's index, first is the head of its chain; at a
            // node's index, first is a pixel and second the next node.
            uint32 node = list.entries[pixel].first;
            // A pixel without a chain represents nothing at this level and is left untouched.
            if (node == PixelLevelList::kNone) return;
            math::Vec3f sum(0.0f, 0.0f, 0.0f);
            for (const LightGroupImages& group : lightGroups)
                sum = sum + group.xyz.data[pixel] * group.multiplier;
            // The pixels a representative stands for are disjoint from every other's.
            xyz.data[pixel] = sum;
            for (; node != PixelLevelList::kNone; node = list.entries[node].second)
                xyz.data[list.entries[node].first] = sum;
        });
    });
}

// Returns true once the warm-up is over, false when an iteration fails or the render is stopped or
// aborted.
bool Solver::startNavigation() {
    // A failed wake has been logged; the render ends without an image.
    const auto iterate = [this] {
        iterationSamples = 0;
        if (runIteration(m_stageJob)) return true;
        owner->failed = true;
        return false;
    };
    // The first iteration starts the path stages on every render thread.
    if (!iterate()) return false;
    ProfileTimer& timer = profile[kProfileIpr];
    // Counting starts at 1 because the watch now times the loop's first iteration; the one above,
    // with its start-up cost, stays out of the rate.
    timer.count = 1;
    timer.enabled = true;
    timer.watch = Stopwatch(false, clock);
    timer.watch.resume();
    const auto stopped = [this] { return owner->stopping || owner->aborting; };
    const auto report = [&] {
        owner->showKorvelProgress(navigationProgress(ipr, timer), 0, targetNoise());
    };
    for (;;) {
        if (!iterate()) return false;
        imageGen.readPostEffects();
        spreadLightGroups(sampleImage.pool());
        if (production.iterationCount >= production.firstDisplayLevel) {
            // At the first display level itself a stop is not looked at yet, so that image is
            // still published before the test below ends the loop.
            if (production.iterationCount > production.firstDisplayLevel && stopped()) return false;
            sampleImage.generateImageFromIPR_CPU(owner->colorSpace(), *tonemapper(), xyz,
                                                 regionBegin, regionSize, exposure());
            publishImage(String());
        }
        owner->lastLevel = uint32(samplesToLevel(1.0));
        report();
        if (stopped()) return false;
        if (reportAssertions()) resetAssertions();
        // Stepping comes after the spreading and the display tests, which read
        // production.iterationCount for the level just rendered.
        production.step();
        timer.watch.stop();
        if (production.state != ProductionState::kWarmUp) {
            report();
            return true;
        }
        // The count grows only when another iteration follows, so the last report divides by the
        // iterations really timed.
        ++timer.count;
        timer.watch.resume();
    }
}

}  // namespace qm::vessa::korvel::cpu
