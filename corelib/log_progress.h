#pragma once

#include <atomic>

#include "corelib/export.h"
#include "corelib/ref_counted.h"
#include "corelib/string.h"
#include "corelib/types.h"

namespace qm {

// Progress travels through the log as Progress messages: "0|caption" opens an operation,
// "value|text" reports a value (0 to 1) and "1|" closes it.
QM_API void logProgress(double value, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
QM_API void logProgressBegin(const String& caption);
QM_API void logProgressEnd();
QM_API bool logIsProgressBegin(const String& text);
QM_API bool logIsProgressEnd(const String& text);
// The text after the first "|"; empty without one.
QM_API String logProgressText(const String& text);
// The number before the first "|"; -1 without one or when it does not read as a number.
QM_API double logProgressValue(const String& text);

namespace impl {

class LogProgress final : public RefCounted {
public:
    LogProgress(const qm::String& caption, uint64 total, uint64 threshold, bool started);

    void start();
    void step(int64 index);
    uint64 stepSize() const { return m_stepSize; }
    void end();

private:
    // An unfinished run is closed when the last handle goes.
    ~LogProgress() override { end(); }
    bool active() const { return m_total > m_threshold; }

    qm::String m_caption;
    uint64 m_total = 0;
    uint64 m_stepSize = 0;
    std::atomic<int64> m_position{0};
    uint64 m_threshold = 0;
    std::atomic<bool> m_started{false};
    std::atomic<bool> m_ended{false};
};

}  // namespace impl

// Turns a loop over `total` items into progress reports: step() reports every stepSize() items,
// where stepSize() is the total itself up to 100 and otherwise the total divided by ten until it
// is at most 100 (so between 10 and 100). A run of up to 100 items reports once; a longer run
// reports between about total / 100 and total / 10 times (1029 times for 12345 items). Runs of no
// more than `threshold` items report nothing at all.
//
// Handles share the run, and several threads may step it at once: each position is taken by one
// step and reported at most once, though reports of different threads may arrive out of order.
class QM_API LogProgress : public RefersTo<IRefCounted> {
public:
    LogProgress(const String& caption, uint64 total, uint64 threshold, bool started);

    // Sends the begin message once, unless the run was created as started.
    void start();
    // Moves to item `index` (a negative index means the next item); an earlier index is ignored.
    // The position stops at the largest 64-bit index.
    void step(int64 index);
    uint64 stepSize() const;
    // Sends the end message once; the last handle's release does it too.
    void end();

private:
    QM_HIDDEN impl::LogProgress& progress() const;
};

}  // namespace qm
