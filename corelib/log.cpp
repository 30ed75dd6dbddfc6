#include "corelib/log.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "corelib/ds_vector.h"
#include "corelib/hash_map.h"
#include "corelib/log_console.h"
#include "corelib/log_startup.h"
#include "corelib/log_variadic.h"
#include "corelib/time_stamp.h"

namespace qm {
namespace {

using SubscriberTable = ds::HashMap<void*, LogCallback>;

// One callback running on one thread, so that unsubscribing can wait for it.
struct RunningCall {
    void* ctx = nullptr;
    std::thread::id thread;
    bool operator==(const RunningCall&) const = default;
};

// Start-up: messages are kept for the host. Flushing: one thread hands the kept messages out and
// every other thread's message joins the end of the list. Delivery: messages go straight out.
enum class LogMode { Startup, Flushing, Delivery };

// Everything behind one mutex, held only for bookkeeping: no callback ever runs under it.
// Created on first use and never destroyed: logging works until the process ends.
struct LogState {
    std::mutex mutex;
    // Signalled when a running call ends or a thread starts waiting in unsubscribeLog.
    std::condition_variable callsChanged;
    SubscriberTable subscribers;
    impl::StartupList startup;
    LogMode mode = LogMode::Startup;
    std::thread::id flushingThread;
    ds::Vector<RunningCall> running;
    ds::Vector<std::thread::id> unsubscribing;
    String previous;
    // The call scope of `previous`: 0 outside every scope.
    uint64 previousCall = 0;
    String logFilePath;
};

LogState& logState() {
    static LogState* const state = new LogState();
    return *state;
}

// The innermost call scope of this thread.
thread_local LogCallScope* t_callScope = nullptr;
std::atomic<uint64> g_callScopes{0};

// Calls the callback `ctx` holds now, unless it has unsubscribed since the message set out. The
// call is registered while it runs, also when the callback throws.
void callSubscriber(LogState& state, void* ctx, LogType type, const String& text) {
    const RunningCall call{ctx, std::this_thread::get_id()};
    LogCallback callback = nullptr;
    {
        std::lock_guard lock(state.mutex);
        const SubscriberTable::Entry* entry = state.subscribers.find(ctx);
        if (!entry) return;
        callback = entry->value;
        state.running.push_back(call);
    }
    struct Registration {
        LogState& state;
        const RunningCall& call;
        ~Registration() {
            std::lock_guard lock(state.mutex);
            state.running.erase_at(uint64(state.running.find(call)));
            state.callsChanged.notify_all();
        }
    } registration{state, call};
    callback(ctx, type, text.buf());
}

// Every subscriber of `table`, in table order (bucket 0 to 255, then subscription order).
void deliver(LogState& state, const SubscriberTable& table, LogType type, const String& text) {
    table.forEach(
        [&](const SubscriberTable::Entry& entry) { callSubscriber(state, entry.key, type, text); });
}

// Whether unsubscribing `ctx` on thread `self` must go on waiting: a call of `ctx` runs on
// another thread. A thread that is inside a callback itself does not wait for threads that are
// unsubscribing too, since they may be waiting for its own call.
bool mustWait(const LogState& state, void* ctx, std::thread::id self) {
    bool selfInCallback = false;
    for (const RunningCall& call : state.running) selfInCallback |= call.thread == self;
    for (const RunningCall& call : state.running) {
        if (call.ctx != ctx || call.thread == self) continue;
        if (!selfInCallback || !state.unsubscribing.contains(call.thread)) return true;
    }
    return false;
}

impl::LogEntry droppedNote(uint64 dropped) {
    const String text =
        String::format("%llu start-up messages were dropped to keep the list within %llu.",
                       static_cast<unsigned long long>(dropped),
                       static_cast<unsigned long long>(impl::kStartupListLimit));
    return impl::LogEntry{LogType::Warning, text, true};
}

void logFormatted(LogType type, const char* fmt, va_list args) {
    logMessage(type, String::formatv(fmt, args));
}

}  // namespace

void logMessage(LogType type, const String& text) {
    LogCallScope* const scope = t_callScope;
    const uint64 call = scope ? scope->serial() : 0;
    LogState& state = logState();
    {
        std::lock_guard lock(state.mutex);
        if (text == state.previous && call == state.previousCall) return;
        state.previous = text;
        state.previousCall = call;
    }
    if (text.isEmpty()) return;
    if (scope && type == LogType::Error) scope->collect(text);

    std::unique_lock lock(state.mutex);
    switch (state.mode) {
        case LogMode::Delivery:
            if (state.subscribers.size() > 0) {
                // Callbacks run on a copy, outside the lock: they may log or (un)subscribe
                // freely, and other threads are not held up by a slow host.
                const SubscriberTable subscribers = state.subscribers;
                lock.unlock();
                deliver(state, subscribers, type, text);
                return;
            }
            break;
        case LogMode::Flushing:
            // Another thread's message waits behind the start-up messages, never for the
            // host's callbacks. The flushing thread's own (a callback logging) is only printed.
            if (state.subscribers.size() > 0 &&
                std::this_thread::get_id() != state.flushingThread) {
                state.startup.push(impl::LogEntry{type, text, false});
                return;
            }
            break;
        case LogMode::Startup:
            state.startup.push(impl::LogEntry{type, text, true});
            break;
    }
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

LogCallScope::LogCallScope() : m_outer(t_callScope), m_serial(++g_callScopes) {
    t_callScope = this;
}

LogCallScope::~LogCallScope() {
    t_callScope = m_outer;
}

// A null callback is never stored: it would silence the log without anyone hearing it.
void subscribeLog(void* ctx, LogCallback callback) {
    if (!callback) return unsubscribeLog(ctx);
    LogState& state = logState();
    std::lock_guard lock(state.mutex);
    state.subscribers.set(ctx, callback);
}

void unsubscribeLog(void* ctx) {
    LogState& state = logState();
    std::unique_lock lock(state.mutex);
    state.subscribers.erase(ctx);
    // No new call of `ctx` starts now; wait for those already running.
    const std::thread::id self = std::this_thread::get_id();
    if (!mustWait(state, ctx, self)) return;
    state.unsubscribing.push_back(self);
    state.callsChanged.notify_all();
    state.callsChanged.wait(lock, [&] { return !mustWait(state, ctx, self); });
    state.unsubscribing.erase_at(uint64(state.unsubscribing.find(self)));
    state.callsChanged.notify_all();
}

// The kept messages go out one at a time, outside the lock, in arrival order. Until the list is
// empty the log stays in flushing mode, so no message of another thread overtakes a start-up
// message and none waits for the host's callbacks. A callback that logs from this thread has its
// message printed only. The note on dropped messages comes where the drops are noticed: first.
void flushStartupMessages() {
    LogState& state = logState();
    std::unique_lock lock(state.mutex);
    if (state.mode != LogMode::Startup) return;
    state.mode = LogMode::Flushing;
    state.flushingThread = std::this_thread::get_id();
    // Delivery mode from here on, also when a callback throws.
    struct Finish {
        LogState& state;
        std::unique_lock<std::mutex>& lock;
        ~Finish() {
            if (!lock.owns_lock()) lock.lock();
            state.startup.clear();
            state.mode = LogMode::Delivery;
            state.flushingThread = std::thread::id();
        }
    } finish{state, lock};

    for (;;) {
        impl::LogEntry entry;
        if (const uint64 dropped = state.startup.takeDroppedCount())
            entry = droppedNote(dropped);
        else if (!state.startup.empty())
            entry = state.startup.takeOldest();
        else
            return;
        // Without a subscriber, what was printed on arrival is dropped and the rest printed.
        const bool toSubscribers = state.subscribers.size() > 0;
        if (!toSubscribers && entry.printed) continue;
        const SubscriberTable subscribers = toSubscribers ? state.subscribers : SubscriberTable();
        lock.unlock();
        if (toSubscribers)
            deliver(state, subscribers, entry.type, entry.text);
        else
            impl::printLogMessage(entry.type, entry.text.buf());
        lock.lock();
    }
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
