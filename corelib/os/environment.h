#pragma once

#include "corelib/export.h"
#include "corelib/string.h"
#include "corelib/string_vector.h"
#include "corelib/types.h"

// The process environment. One process-wide lock makes each read, each write and each listing
// atomic with respect to the others.
namespace qm::os {

// The value, or the empty text when the name is empty or the variable is not set; a variable set
// to the empty text reads the same as an unset one.
QM_API String getEnv(const String& name);
// 0 on success or when nothing had to be done (the variable holds a value and `overwrite` is
// false), -1 on failure. An empty value removes the variable.
QM_API int64 setEnv(const String& name, const String& value, bool overwrite);
QM_API int64 unsetEnv(const String& name);
// "name=value" sets the variable, "name=" removes it.
QM_API int64 putEnv(const String& assignment);
// Every variable as "name=value", in the order the process holds them.
QM_API StringVector env();

QM_API String getPath();
QM_API int64 setPath(const String& value);

}  // namespace qm::os
