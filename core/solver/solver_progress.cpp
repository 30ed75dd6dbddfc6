// The three progress reports of a solver: the level/time kind of the developer path tracer, the
// noise kind of the main solver and the plain kind of image post-processing.
#include <cmath>

#include "core/solver/quality_levels.h"
#include "core/solver/solver_old.h"

namespace qm::vessa {

namespace {

constexpr double kNoEstimate = -1.0;

// An estimate or speed as sent: no estimate as kNotAvailable, otherwise clamped at 0 and
// rounded, and never beyond what a 32-bit figure holds.
uint64 figure(double value) {
    if (value == kNoEstimate || std::isnan(value)) return vessa_sdk::Progress::kNotAvailable;
    const double limit = double(vessa_sdk::Progress::kNotAvailable);
    return uint64(std::round(std::fmin(std::fmax(value, 0.0), limit)));
}

}  // namespace

void SolverOld::showProgress() {
    const double t = renderTimer.seconds();
    const math::RegionT<unsigned> region =
        camera ? camera->renderRegion() : math::RegionT<unsigned>();
    const double pixels = double(region.size.x) * double(region.size.y);
    double s = samplesPerPixel;
    double s0 = vsi->startSamplesPerPixel;
    if (totalSamples != 0 && pixels > 0) {
        s = double(totalSamples) / pixels;
        s0 = double(resumedSamples) / pixels;
    }
    const double d = s - s0;
    const double level = samplesToLevel(s);
    const double next = levelToSamples(std::floor(level) + 1.0);
    const bool timed = stopsAtTime();

    double remainingEnd = kNoEstimate;
    if (aborting)
        remainingEnd = kNoEstimate;
    else if (timed)
        remainingEnd = settings.renderSeconds - t;
    else if (settings.maxSamples > 999999)
        remainingEnd = kNoEstimate;
    else if (d >= 1.0)
        remainingEnd = (settings.maxSamples - s0) * t / d - t;
    const double remainingLevel = d >= 1.0 ? (next - s0) * t / d - t : kNoEstimate;
    const double fraction = timed ? t / settings.renderSeconds : s / settings.maxSamples;
    const double speed = t > 0.0 ? 0.001 / t * d * pixels : 0.0;

    const vessa_sdk::Progress progress("Pendra", fraction, uint64(level + 0.0001),
                                       uint64(double(resumedSeconds) + t), figure(remainingLevel),
                                       figure(remainingEnd), figure(speed));
    notifyProgress(progress);
}

void SolverOld::showKorvelProgress(float fraction, uint32 value, int32 value2) {
    notifyProgress(
        vessa_sdk::Progress("Korvel", fraction, uint64(renderTimer.seconds()), value, value2));
}

void SolverOld::notifyProgressVsi(float fraction, uint32 step, uint32 stepCount) {
    String info("Post-process");
    if (stepCount > 1)
        info = String("Post-process ") + String::format(step) + "/" + String::format(stepCount);
    notifyProgress(vessa_sdk::Progress(info, fraction));
}

void SolverOld::notifyProgress(const vessa_sdk::Progress& progress) {
    observers.notify(
        [name = pass.name(), progress](VessaObserver* o) { o->onProgress(name, progress); });
}

}  // namespace qm::vessa
