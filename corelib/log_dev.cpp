#include "corelib/log_dev.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "corelib/log.h"

namespace qm::vessa {

bool logDevEnabled() {
    // A function-local static is initialised once, under the runtime's own lock.
    static const bool enabled = [] {
        const char* value = std::getenv("VESSA_LOG_DEV");
        return value && std::strcmp(value, "1") == 0;
    }();
    return enabled;
}

#define QM_LOG_DEV(function, type, writer) \
    void function(const char* fmt, ...) {  \
        if (!logDevEnabled()) return;      \
        va_list args;                      \
        va_start(args, fmt);               \
        writer(type, fmt, args);           \
        va_end(args);                      \
    }

QM_LOG_DEV(logDevInfo, LogType::Info, logMessagev)
QM_LOG_DEV(logDevInfoTs, LogType::Info, logMessageTsv)
QM_LOG_DEV(logDevWarning, LogType::Warning, logMessagev)
QM_LOG_DEV(logDevError, LogType::Error, logMessagev)

#undef QM_LOG_DEV

}  // namespace qm::vessa
