/*
 * Turns fractions into whole percents and prints a percent only when it exceeds the last one
 * shown, under a mutex shared by both methods.
 */
#include "apps/vessa_render/progress_bar.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace vessa_render {

namespace {

constexpr int kBarWidth = 40;

}  // namespace

void ProgressBar::show(double fraction) {
    if (std::isnan(fraction)) return;
    const int percent = int(std::floor(std::clamp(fraction, 0.0, 1.0) * 100));
    const std::lock_guard lock(mutex);
    if (finished || percent <= shownPercent) return;
    if (terminal) {
        // At 37 %, 37 * 40 / 100 gives 14 marks; the format pads the rest of the width with
        // blanks.
        const int filled = percent * kBarWidth / 100;
        const std::string bar(size_t(filled), '#');
        std::fprintf(stream, "\r[%-*s] %3d%%", kBarWidth, bar.c_str(), percent);
    } else {
        // One line per tenth reached, so that a log shows 0 %, 10 %, ... 100 %.
        for (int tenth = shownPercent < 0 ? 0 : shownPercent / 10 + 1; tenth <= percent / 10;
             ++tenth)
            std::fprintf(stream, "%d%%\n", tenth * 10);
    }
    std::fflush(stream);
    shownPercent = percent;
}

// show() locks the mutex itself and std::mutex is not recursive, so it must run before the lock
// here.
void ProgressBar::finish() {
    show(1.0);
    const std::lock_guard lock(mutex);
    if (finished) return;
    finished = true;
    if (terminal) std::fputc('\n', stream);
    std::fflush(stream);
}

}  // namespace vessa_render
