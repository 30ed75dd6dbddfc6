#pragma once

#include "corelib/export.h"
#include "corelib/types.h"

// The time the development kit was built, in seconds since 1970-01-01 00:00:00 UTC: the library's
// one build stamp.
QM_C_API qm::uint64 vessaSdkBuildDate();
