#pragma once

#include "corelib/export.h"

namespace qm::vessa {

// The developer log: extra lines for the system's own developers, written to the log only when
// the environment variable VESSA_LOG_DEV is "1" (read once, on first use, for the whole process).
QM_API bool logDevEnabled();
QM_API void logDevInfo(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
QM_API void logDevInfoTs(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
QM_API void logDevWarning(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
QM_API void logDevError(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

}  // namespace qm::vessa
