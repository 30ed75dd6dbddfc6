#pragma once

#include "sdk/api/node_handle.h"

namespace qm::vessa_sdk::impl {

// The scale of interactive renders: the camera's scene settings' "iprScale" percent as a
// fraction, clamped to [0.1, 1]; a missing or unreadable scale counts as 100 percent. Renders
// that are not interactive, and orphan cameras, have scale 1.
double iprScale(const Node& camera, bool interactive);

}  // namespace qm::vessa_sdk::impl
