#pragma once

#include "corelib/export.h"

// The developer switches: environment variables that the system's own developers set to turn on
// extra checks, names and output. Each is read once per process, by its first caller, and kept;
// a switch is on when its variable is "1". The refinements A (VESSA_A) and O (VESSA_O) count
// only in developer mode (VESSA_DEV).
namespace qm::vessa {

QM_API bool isDevMode();
QM_API bool isDevModeA();
QM_API bool isDevModeO();

}  // namespace qm::vessa
