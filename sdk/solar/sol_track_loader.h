#pragma once

#include "sdk/api/sol_track.h"

namespace qm::vessa_sdk::impl {

// The sun-position routine of the process, chosen on the first call: the "SolTrack" export of a
// host's "libSolTrack.so" beside the library, else beside the host program, else the built-in
// routine. Never null; the choice never changes and a chosen module is never unloaded. Any thread
// may call it.
SolTrackFn loadSolTrack();

}  // namespace qm::vessa_sdk::impl
