#include "apps/vessa_render/render_observer.h"

namespace vessa_render {

void RenderObserver::onError(qm::String, qm::String message) {
    const std::lock_guard lock(mutex);
    errorTexts.emplace_back(message.buf());
}

void RenderObserver::onProgress(qm::String of, qm::vessa_sdk::Progress progress) {
    if (pass != of.buf()) return;
    const double fraction = progress.progress();
    // The main solver counts the end past 1 (2 while it finishes, 3 when it was stopped early):
    // neither is more of the bar.
    if (fraction > 1) return;
    // Thousands of samples per second, reported while it renders toward a sample or time target.
    if (progress.benchmark() > 0) speed.store(double(progress.benchmark()) * 1000);
    if (fraction > 0)
        bar.show(fraction);
    else if (estimate)
        bar.show(estimate(estimateContext, speed.load()));
}

void RenderObserver::onStopped(qm::String) {
    stoppedFlag.store(true);
}

std::vector<std::string> RenderObserver::errors() const {
    const std::lock_guard lock(mutex);
    return errorTexts;
}

}  // namespace vessa_render
