#pragma once

#include <cstdarg>

#include "corelib/export.h"
#include "corelib/string.h"
#include "corelib/types.h"

namespace qm {

// The one process-wide log. Until a host has subscribed and called flushStartupMessages, every
// message is kept in a start-up list and printed to standard output with a coloured tag; after
// the flush, messages go to the subscribers only (and are printed when there are none). A
// message equal to the one just before it is dropped, whatever its type.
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
// subscription; subscribing again replaces its callback.
QM_API void subscribeLog(void* ctx, LogCallback callback);
QM_API void unsubscribeLog(void* ctx);
QM_API void flushStartupMessages();
QM_API void openLogFile(const String& path);
QM_API void closeLogFile();

QM_API void setConsoleColor(ConsoleColor color);
QM_API void resetConsoleColor();

}  // namespace qm
