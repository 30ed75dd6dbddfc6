#pragma once

#include "corelib/export.h"
#include "corelib/string.h"
#include "corelib/string_vector.h"
#include "corelib/types.h"

// Starting other programs. Children are started from an argument array, never through a shell,
// and inherit no open files beyond the standard streams.
namespace qm::os {

// Starts `exe` (a path; the search path is not consulted) with `args`, each reaching the child as
// one argument, and exactly the environment entries of `env` ("name=value"), minus those whose
// names begin with "QT_" in any letter case; an empty list gives the child an empty environment.
// With `wait`: the child's exit code (128 + the signal number when a signal ended it). Without:
// 0 once the child runs; it is never left behind as a zombie. A child that cannot start gives
// the system's error code, recorded under "execV".
QM_API int64 execV(const String& exe, const StringVector& args, bool wait, const StringVector& env);

// Asks the desktop to open a file or an address with its associated application (through
// "xdg-open", which receives the path as one argument). False, with the system's text in
// `error`, when the request could not be made.
QM_API bool openPath(const String& path, String& error);

// The computer's host name, or "unknown".
QM_API String machineName();

}  // namespace qm::os
