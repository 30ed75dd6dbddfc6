#pragma once

#include "corelib/export.h"

namespace qm::vessa {

// The developer log: extra lines for the system's own developers, written to the log only when
// the environment variable VESSA_LOG_DEV is "1" (read once, on first use, for the whole process).
//
// The switch is read through the environment layer, under its lock, so the read never overlaps
// a change made through that layer. The lock cannot guard against code that changes the
// environment through the C library directly (setenv, putenv or unsetenv called by a host or
// another library): the C library does not make such a change safe against a concurrent read.
QM_API bool logDevEnabled();
QM_API void logDevInfo(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
QM_API void logDevInfoTs(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
QM_API void logDevWarning(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
QM_API void logDevError(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

}  // namespace qm::vessa
