#include "corelib/log_dev.h"

#include "corelib/log.h"
#include "corelib/log_variadic.h"
#include "corelib/os/environment.h"

namespace qm::vessa {

bool logDevEnabled() {
    // A function-local static is initialised once, under the runtime's own lock.
    static const bool enabled = os::getEnv("VESSA_LOG_DEV") == "1";
    return enabled;
}

QM_DEFINE_LOG_FUNCTION(logDevInfo, LogType::Info, logMessagev, logDevEnabled())
QM_DEFINE_LOG_FUNCTION(logDevInfoTs, LogType::Info, logMessageTsv, logDevEnabled())
QM_DEFINE_LOG_FUNCTION(logDevWarning, LogType::Warning, logMessagev, logDevEnabled())
QM_DEFINE_LOG_FUNCTION(logDevError, LogType::Error, logMessagev, logDevEnabled())

}  // namespace qm::vessa
