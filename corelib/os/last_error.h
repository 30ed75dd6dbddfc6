#pragma once

#include "corelib/export.h"
#include "corelib/string.h"
#include "corelib/types.h"

namespace qm::os {

// One operating-system failure: the error number, the short name of the function that recorded
// it, and the system's text for it.
struct QM_API ErrorInfo {
    int64 code = 0;
    String caller;
    String message;
};

// The calling thread's record of its last operating-system error. The pattern around every system
// call: clearCurrentError(), the call, captureCurrentError("ownName", failed), and on failure
// currentErrorMessage() in the log line or the failure result.

// Records errno under `caller`. glibc may leave errno set after calls that succeeded, so a call
// that reports success (`failed` false) records code 0 with the text for 0.
QM_API void captureCurrentError(const String& caller, bool failed = true);
QM_API void setCurrentError(int64 code, const String& caller, const String& message);
// Resets the record and the calling thread's errno.
QM_API void clearCurrentError();

QM_API ErrorInfo currentError();
QM_API int64 currentErrorCode();
QM_API String currentErrorCaller();
QM_API String currentErrorMessage();

}  // namespace qm::os
