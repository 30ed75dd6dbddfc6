#include "corelib/log_dev.h"

#include <cstdlib>
#include <cstring>

#include "corelib/log.h"
#include "corelib/log_variadic.h"

namespace qm::vessa {

bool logDevEnabled() {
    // A function-local static is initialised once, under the runtime's own lock.
    static const bool enabled = [] {
        const char* value = std::getenv("VESSA_LOG_DEV");
        return value && std::strcmp(value, "1") == 0;
    }();
    return enabled;
}

QM_DEFINE_LOG_FUNCTION(logDevInfo, LogType::Info, logMessagev, logDevEnabled())
QM_DEFINE_LOG_FUNCTION(logDevInfoTs, LogType::Info, logMessageTsv, logDevEnabled())
QM_DEFINE_LOG_FUNCTION(logDevWarning, LogType::Warning, logMessagev, logDevEnabled())
QM_DEFINE_LOG_FUNCTION(logDevError, LogType::Error, logMessagev, logDevEnabled())

}  // namespace qm::vessa
