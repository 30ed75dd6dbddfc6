#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "apps/vessa_render/progress_bar.h"
#include "sdk/api/engine_observer.h"

namespace vessa_render {

// Follows one render: its progress onto the bar, its errors, its speed and its end.
class RenderObserver : public qm::vessa_sdk::EngineObserver {
public:
    explicit RenderObserver(ProgressBar& bar) : bar(bar) {}

    // The fraction done when the solver reports none: the host's own estimate from its target.
    using Estimate = double (*)(const void* context, double samplesPerSecond);
    // Before the start: the progress of `pass` alone moves the bar (the engine's own steps
    // report under no pass), with `estimate` while the solver gives no fraction.
    void follow(std::string pass, Estimate estimate, const void* context) {
        this->pass = std::move(pass);
        this->estimate = estimate;
        estimateContext = context;
    }

    void onError(qm::String pass, qm::String message) override;
    void onProgress(qm::String pass, qm::vessa_sdk::Progress progress) override;
    void onStopped(qm::String pass) override;

    std::vector<std::string> errors() const;
    bool stopped() const { return stoppedFlag.load(); }
    // The last measured speed, samples per second; 0 before the first.
    double samplesPerSecond() const { return speed.load(); }

private:
    ProgressBar& bar;
    std::string pass;
    Estimate estimate = nullptr;
    const void* estimateContext = nullptr;
    mutable std::mutex mutex;
    std::vector<std::string> errorTexts;
    std::atomic<bool> stoppedFlag{false};
    std::atomic<double> speed{0};
};

}  // namespace vessa_render
