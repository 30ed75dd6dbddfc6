/*
 * Builds and reads the progress lines that travel through the log, and thins the steps of a loop
 * down to a few reports. The free functions join a number and a text with a bar, and split such a
 * line at its first bar again. A counter handle forwards to a reference-counted run, whose atomic
 * flags and position let several threads start, step and end it. A run at or below its threshold
 * still moves its position but sends nothing.
 */
#include "corelib/log_progress.h"

#include <cstdarg>
#include <cstdint>

#include "corelib/log.h"

namespace qm {
namespace {

const char kSeparator = '|';

// Takes finished text rather than a format, so step() can pass a caption with a percent sign in it
// unchanged.
void sendProgress(double value, const String& text) {
    String message = String::format(value);
    message << kSeparator << text;
    logMessage(LogType::Progress, message);
}

}  // namespace

void logProgress(double value, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    const String text = String::formatv(fmt, args);
    va_end(args);
    sendProgress(value, text);
}

void logProgressBegin(const String& caption) {
    logMessage(LogType::Progress, String("0|") + caption);
}

void logProgressEnd() {
    logMessage(LogType::Progress, String("1|"));
}

// Compares the two leading characters only: "0.25|x" does not match, because the bar must follow
// the zero at once.
bool logIsProgressBegin(const String& text) {
    return text.startsWith("0|");
}

bool logIsProgressEnd(const String& text) {
    return text.startsWith("1|");
}

String logProgressText(const String& text) {
    const int64 separator = text.find(kSeparator);
    return separator < 0 ? String() : text.substring(uint64(separator) + 1);
}

double logProgressValue(const String& text) {
    const int64 separator = text.find(kSeparator);
    double value = -1.0;
    // Returns the literal on failure, so the result does not depend on what a failed parse leaves
    // in value.
    if (separator < 0 || !String::parse(text.left(uint64(separator)), value)) return -1.0;
    return value;
}

// ---- counter ----

impl::LogProgress::LogProgress(const qm::String& caption, uint64 total, uint64 threshold,
                               bool started)
    : m_caption(caption),
      m_total(total),
      m_stepSize(total),
      m_threshold(threshold),
      m_started(started) {
    while (m_stepSize > 100) m_stepSize /= 10;
}

void impl::LogProgress::start() {
    // exchange() hands back the old flag, so of several simultaneous callers one goes on; a run
    // created as started stops here.
    if (m_started.exchange(true)) return;
    if (active()) logProgressBegin(m_caption);
}

// Each step claims its position with one compare-and-swap, so steps of several threads neither
// lose nor repeat a position; the report is sent after the claim, outside any lock. At the
// largest index the position stays put rather than wrap.
void impl::LogProgress::step(int64 index) {
    // Relaxed order is enough: the position guards no other data, and the fields read below do not
    // change after construction.
    int64 position = m_position.load(std::memory_order_relaxed);
    int64 claimed = 0;
    do {
        // A failed exchange reloads position, so this test runs again on the newer value: index 5
        // is dropped once another thread has moved the position to 6.
        if (index >= 0 && index < position) return;
        claimed = index >= 0 ? index : position;
    } while (!m_position.compare_exchange_weak(
        position, claimed == INT64_MAX ? claimed : claimed + 1, std::memory_order_relaxed));
    // With a total of 1000 the step size is 100, so claiming 300 sends 0.3. An index that jumps
    // over a multiple sends nothing for it.
    if (active() && m_stepSize != 0 && uint64(claimed) % m_stepSize == 0)
        sendProgress(double(claimed) / double(m_total), m_caption);
}

void impl::LogProgress::end() {
    // The destructor calls end() too; the flag keeps an explicit end() from being followed by a
    // second message.
    if (m_ended.exchange(true)) return;
    if (active()) logProgressEnd();
}

LogProgress::LogProgress(const String& caption, uint64 total, uint64 threshold, bool started)
    : RefersTo(new impl::LogProgress(caption, total, threshold, started)) {}

impl::LogProgress& LogProgress::progress() const {
    // The cast is unchecked and relies on the constructor having stored an impl::LogProgress.
    return *static_cast<impl::LogProgress*>(m_impl);
}

void LogProgress::start() {
    progress().start();
}
void LogProgress::step(int64 index) {
    progress().step(index);
}
uint64 LogProgress::stepSize() const {
    return progress().stepSize();
}
void LogProgress::end() {
    progress().end();
}

}  // namespace qm
