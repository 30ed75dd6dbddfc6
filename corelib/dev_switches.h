#pragma once

#include "corelib/export.h"

// The developer switches: environment variables that the system's own developers set to turn on
// extra checks, names and output. Each is read once per process, by its first caller, and kept;
// a switch is on when its variable is "1". The refinements A (VESSA_A) and O (VESSA_O) count
// only in developer mode (VESSA_DEV).
#include "corelib/types.h"

namespace qm::vessa {

QM_API bool isDevMode();
QM_API bool isDevModeA();
QM_API bool isDevModeO();

// The seed test and benchmark tools give the main solver's fixed scrambling and wavelength
// choices (VESSA_SEED, a decimal number, read once): 0, the product's own, when it is unset or
// is not a number.
uint64 samplerSeed();

}  // namespace qm::vessa
