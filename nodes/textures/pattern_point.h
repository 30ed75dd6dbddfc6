#pragma once

#include "corelib/math_types.h"
#include "nodes/framework/texture_records.h"
#include "sdk/values/eval_ctx.h"

namespace qm::vessa_sdk::nodes {

// The point at which a 3D pattern (noise, cells, flakes) is evaluated, in double precision: the
// shading point's local position, taken in the record's space (object as it is, uniform scaled
// by the object's transform, world carried by it), then moved by the node's xform with its scale
// inverted, so that a larger xform scale makes the pattern larger. A constant xform is read as
// Prep decomposed it. Per shading sample: no allocation, lock or log.
math::Vec3 patternPoint(const Texture3dInfo& record, EvalCtx& ctx);

}  // namespace qm::vessa_sdk::nodes
