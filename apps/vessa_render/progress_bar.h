#pragma once

#include <cstdio>
#include <mutex>

namespace vessa_render {

// A render's progress on a stream: one bar redrawn in place on a terminal, elsewhere (a log, a
// pipe) a line each time it passes a tenth. Shown from any thread; it never goes back.
class ProgressBar {
public:
    ProgressBar(std::FILE* stream, bool terminal) : stream(stream), terminal(terminal) {}

    // `fraction` from 0 to 1; values outside are clamped, a NaN is ignored.
    void show(double fraction);
    // Shows 100 % (once) and ends the bar's line.
    void finish();

private:
    std::FILE* stream;
    bool terminal;
    std::mutex mutex;
    int shownPercent = -1;
    bool finished = false;
};

}  // namespace vessa_render
