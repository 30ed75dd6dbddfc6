#pragma once

#include <cstdarg>

#include "corelib/ds_vector.h"
#include "corelib/export.h"
#include "corelib/string.h"
#include "corelib/types.h"

namespace qm {

// The one process-wide log. Until a host has subscribed and called flushStartupMessages, every
// message is printed to standard output with a coloured tag and kept in a start-up list of at
// most ten thousand messages (the oldest progress reports make room first, then the oldest
// others; the flush says how many were dropped). After the flush, messages go to the
// subscribers only (and are printed when there are none). A message equal to the one just
// before it is dropped, whatever its type, when both belong to the same call (see LogCallScope;
// the lines outside every scope count as one call): the same failure of another call, such as a
// second refused start or another engine's, is said again.
enum class LogType : int32 {
    Info = 0,
    Warning = 1,
    Error = 2,
    Custom = 3,    // the text may begin with its own "[INFO]", "[WARN]" or "[ERROR]" tag
    Progress = 4,  // "0|caption", "value|text" or "1|"; never printed
};

// Called with the context given at subscription; `text` is valid only during the call.
using LogCallback = void (*)(void* ctx, LogType type, const char* text);

enum class ConsoleColor : int32 { Default = 0, Red = 1, Yellow = 2, Cyan = 3 };

QM_API void logMessage(LogType type, const String& text);
QM_API void logMessage(LogType type, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
QM_API void logMessagev(LogType type, const char* fmt, va_list args)
    __attribute__((format(printf, 2, 0)));
QM_API void logInfo(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
QM_API void logWarning(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
QM_API void logError(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
QM_API void logCustom(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// The message behind "[dd-mm-yyyy hh:mm:ss] " in local time, on a 12-hour clock.
QM_API void logMessageTsv(LogType type, const char* fmt, va_list args)
    __attribute__((format(printf, 2, 0)));
QM_API void logInfoTs(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
QM_API void logWarningTs(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
QM_API void logErrorTs(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
QM_API void logCustomTs(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// "===== text =====", centred in 80 columns.
QM_API void logBanner(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
QM_API void logSeparator();
// An empty message: reaches nobody, but lets a following repeat through.
QM_API void logNewLine();

// For hosts: subscribe, then flush once, and unsubscribe before `ctx` dies. A context holds one
// subscription; subscribing again replaces its callback. Callbacks run on the logging thread,
// never under the log's lock, and may log and (un)subscribe.
QM_API void subscribeLog(void* ctx, LogCallback callback);
// Returns once no call of `ctx` runs on another thread and none can start, so the host may free
// `ctx` then. Called from a callback, it does not wait for that call itself, nor for calls on
// threads that are unsubscribing from a callback too (they may be waiting for this one).
QM_API void unsubscribeLog(void* ctx);
// Hands the start-up messages to the subscribers, in order, on the calling thread; later calls do
// nothing. Meanwhile other threads' messages join the end of the list (they never wait for the
// host's callbacks), and a callback's own messages are only printed.
QM_API void flushStartupMessages();
QM_API void openLogFile(const String& path);
QM_API void closeLogFile();

// One call's stretch of the log on the constructing thread, while the scope lives: the repeat
// filter never takes one of its messages for a repeat of one logged outside it, and the scope
// keeps the errors logged in it (as the filter let them through), for a caller that hands the
// reasons of a failure on to its own listeners. Scopes nest; a message belongs to the innermost
// scope of its thread, so that a call made inside another (a host's call inside a notification)
// keeps its own errors.
class QM_API LogCallScope {
public:
    LogCallScope();
    ~LogCallScope();
    LogCallScope(const LogCallScope&) = delete;
    LogCallScope& operator=(const LogCallScope&) = delete;

    // The errors in the order they were logged.
    const ds::Vector<String>& errors() const { return m_errors; }

    // For the log: the scope's number, unique in the process (never 0), and its errors.
    uint64 serial() const { return m_serial; }
    void collect(const String& error) { m_errors.push_back(error); }

private:
    LogCallScope* m_outer;
    uint64 m_serial;
    ds::Vector<String> m_errors;
};

QM_API void setConsoleColor(ConsoleColor color);
QM_API void resetConsoleColor();

}  // namespace qm
