#pragma once

#include "corelib/buf_ref.h"
#include "nodes/framework/record_entry_points.h"
#include "nodes/framework/spectral_records.h"
#include "nodes/framework/texture_outputs.h"

// How the spectral nodes hand out their curves: every `vec2d[]` output is a view of a curve in
// the node's record, and every other output a standard texture output of the node's colour.
namespace qm::vessa_sdk::nodes {

// A view of `curve`: its pairs side by side (16 bytes each, from the first byte on), never
// offered for adoption. It stays valid until the node's next Prep or Free; a consumer that keeps
// the pairs longer copies them. An empty curve is handed out with a null pointer, whatever
// storage it kept.
inline BufRef curveBuffer(const Spectrum& curve) {
    auto* pairs = curve.empty() ? nullptr : const_cast<math::Vec2d*>(curve.data());
    return BufRef{pairs, DataType::Vec2d, curve.size(), sizeof(math::Vec2d), 0, false};
}

// The Eval of a spectral node with one curve: `curve` for `curveOutput`, otherwise the standard
// texture output of the colour that `colourOf()` computes (computed only for one of those).
// Per shading sample: no allocation, lock or log.
template <class ColourOf>
bool answerCurveOrColour(const TextureInfo& record, const OutputInfo& curveOutput,
                         const Spectrum& curve, const OutputInfo* output, void* out,
                         ColourOf&& colourOf) {
    if (output && output == &curveOutput) return answer(out, curveBuffer(curve));
    return answerTextureOutput(record, output, out, colourOf);
}

}  // namespace qm::vessa_sdk::nodes
