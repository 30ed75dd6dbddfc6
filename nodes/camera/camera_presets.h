#pragma once

#include <optional>

#include "corelib/export.h"
#include "corelib/math_vectors.h"
#include "corelib/string.h"
#include "sdk/api/interfaces/forward_types.h"

namespace qm::vessa_sdk::nodes {

// The resolution of a camera preset, its name looked up ignoring case; none for "custom" and
// names outside the table. The names are stored scene values and never change.
std::optional<math::Vec2d> presetResolution(const String& preset);

}  // namespace qm::vessa_sdk::nodes

// Keeps a camera's "preset" and "resolution" in step: choosing a preset sets its resolution,
// and editing the resolution switches the preset to "custom". Each such edit is one undo step,
// and the Changed call it causes on this thread for this camera does nothing.
QM_C_API void cameraChanged(const qm::vessa_sdk::interfaces::IInput* changed);
// The Changed entry point of display nodes: a display change needs no edit.
QM_C_API void ocioDisplayChanged(const qm::vessa_sdk::interfaces::IInput* changed);
