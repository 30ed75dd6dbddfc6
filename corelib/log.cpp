#include "corelib/log.h"

#include <mutex>

#include "corelib/ds_vector.h"
#include "corelib/hash_map.h"
#include "corelib/log_console.h"
#include "corelib/log_variadic.h"
#include "corelib/time_stamp.h"

namespace qm {
namespace {

struct StartupEntry {
    LogType type = LogType::Info;
    String text;
};

using SubscriberTable = ds::HashMap<void*, LogCallback>;

// Everything behind one recursive mutex, so a callback run during the flush may log from the
// same thread. Created on first use and never destroyed: logging works until the process ends.
struct LogState {
    std::recursive_mutex mutex;
    SubscriberTable subscribers;
    uint64 subscriberCount = 0;
    ds::Vector<StartupEntry> startup;
    bool flushed = false;
    String previous;
    String logFilePath;
};

LogState& logState() {
    static LogState* const state = new LogState();
    return *state;
}

// Every subscriber of `table`, in table order (bucket 0 to 255, then subscription order).
void deliver(const SubscriberTable& table, LogType type, const String& text) {
    table.forEach(
        [&](const SubscriberTable::Entry& entry) { entry.value(entry.key, type, text.buf()); });
}

void logFormatted(LogType type, const char* fmt, va_list args) {
    logMessage(type, String::formatv(fmt, args));
}

}  // namespace

void logMessage(LogType type, const String& text) {
    LogState& state = logState();
    {
        std::lock_guard lock(state.mutex);
        if (text == state.previous) return;
        state.previous = text;
    }
    if (text.isEmpty()) return;

    std::unique_lock lock(state.mutex);
    if (state.flushed && state.subscriberCount > 0) {
        // Callbacks run on a copy, outside the lock: they may log or (un)subscribe freely, and
        // other threads are not held up by a slow host.
        const SubscriberTable subscribers = state.subscribers;
        lock.unlock();
        deliver(subscribers, type, text);
        return;
    }
    if (!state.flushed) state.startup.push_back(StartupEntry{type, text});
    lock.unlock();
    impl::printLogMessage(type, text.buf());
}

void logMessage(LogType type, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    logFormatted(type, fmt, args);
    va_end(args);
}

void logMessagev(LogType type, const char* fmt, va_list args) {
    logFormatted(type, fmt, args);
}

QM_DEFINE_LOG_FUNCTION(logInfo, LogType::Info, logFormatted, true)
QM_DEFINE_LOG_FUNCTION(logWarning, LogType::Warning, logFormatted, true)
QM_DEFINE_LOG_FUNCTION(logError, LogType::Error, logFormatted, true)
QM_DEFINE_LOG_FUNCTION(logCustom, LogType::Custom, logFormatted, true)
QM_DEFINE_LOG_FUNCTION(logInfoTs, LogType::Info, logMessageTsv, true)
QM_DEFINE_LOG_FUNCTION(logWarningTs, LogType::Warning, logMessageTsv, true)
QM_DEFINE_LOG_FUNCTION(logErrorTs, LogType::Error, logMessageTsv, true)
QM_DEFINE_LOG_FUNCTION(logCustomTs, LogType::Custom, logMessageTsv, true)

void logMessageTsv(LogType type, const char* fmt, va_list args) {
    String text("[");
    text << sys::Time().format(sys::Time::Fmt_VessaDateTime, true) << "] "
         << String::formatv(fmt, args);
    logMessage(type, text);
}

void logBanner(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    const String text = String::formatv(fmt, args);
    va_end(args);
    const int64 side = (78 - int64(text.len())) / 2;
    String banner;
    if (side < 1)
        banner << "==== " << text << " ====";
    else
        banner << String('=', uint64(side)) << " " << text << " " << String('=', uint64(side));
    logMessage(LogType::Custom, banner);
}

void logSeparator() {
    logMessage(LogType::Custom, String('=', 80));
}

void logNewLine() {
    logMessage(LogType::Custom, String());
}

// A null callback is never stored: it would silence the log without anyone hearing it.
void subscribeLog(void* ctx, LogCallback callback) {
    if (!callback) return unsubscribeLog(ctx);
    LogState& state = logState();
    std::lock_guard lock(state.mutex);
    if (!state.subscribers.find(ctx)) ++state.subscriberCount;
    state.subscribers.set(ctx, callback);
}

void unsubscribeLog(void* ctx) {
    LogState& state = logState();
    std::lock_guard lock(state.mutex);
    SubscriberTable::Bucket& bucket = state.subscribers.bucket(ctx);
    const uint64 hash = SubscriberTable::keyHash(ctx);
    for (uint64 i = 0; i < bucket.size(); ++i) {
        if (bucket[i].hash == hash) {
            bucket.extract(i);
            --state.subscriberCount;
            return;
        }
    }
}

// The whole flush runs under the mutex, so no message of another thread overtakes the start-up
// messages. A callback that logs from this thread finds the flag still clear: its message is
// printed and discarded with the list. Entries are copied out one at a time because such
// messages may grow (and move) the list meanwhile.
void flushStartupMessages() {
    LogState& state = logState();
    std::lock_guard lock(state.mutex);
    if (state.flushed) return;
    const uint64 count = state.startup.size();
    for (uint64 i = 0; i < count && state.subscriberCount > 0; ++i) {
        const StartupEntry entry = state.startup[i];
        const SubscriberTable subscribers = state.subscribers;
        deliver(subscribers, entry.type, entry.text);
    }
    state.startup.clear();
    state.flushed = true;
}

void openLogFile(const String& path) {
    LogState& state = logState();
    std::lock_guard lock(state.mutex);
    state.logFilePath = path;
}

void closeLogFile() {
    LogState& state = logState();
    std::lock_guard lock(state.mutex);
}

}  // namespace qm
