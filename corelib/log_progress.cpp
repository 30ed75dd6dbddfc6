#include "corelib/log_progress.h"

#include <cstdarg>

#include "corelib/log.h"

namespace qm {
namespace {

const char kSeparator = '|';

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

bool logIsProgressBegin(const String& text) {
    return text.startsWith("0|");
}

bool logIsProgressEnd(const String& text) {
    return text.startsWith("1|");
}

String logProgressText(const String& text) {
    const int separator = text.find(kSeparator);
    return separator < 0 ? String() : text.substring(uint64(separator) + 1);
}

double logProgressValue(const String& text) {
    const int separator = text.find(kSeparator);
    double value = -1.0;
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
    if (m_started) return;
    m_started = true;
    if (active()) logProgressBegin(m_caption);
}

void impl::LogProgress::step(int64 index) {
    if (index >= 0) {
        if (index < m_position) return;
        m_position = index;
    }
    if (active() && m_stepSize != 0 && uint64(m_position) % m_stepSize == 0)
        sendProgress(double(m_position) / double(m_total), m_caption);
    ++m_position;
}

void impl::LogProgress::end() {
    if (m_ended) return;
    m_ended = true;
    if (active()) logProgressEnd();
}

LogProgress::LogProgress(const String& caption, uint64 total, uint64 threshold, bool started)
    : RefersTo(new impl::LogProgress(caption, total, threshold, started)) {}

impl::LogProgress& LogProgress::progress() const {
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
