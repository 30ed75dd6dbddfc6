#pragma once

#include "corelib/math_types.h"
#include "nodes/framework/input_info.h"
#include "nodes/framework/texture_records.h"

namespace qm::vessa_sdk::nodes {

// The standard outputs of every texture, from the colour (r, g, b, a) it computes: outColor and
// outColorInv (all four components inverted), outAlpha and outAlphaInv, the average, minimum and
// maximum of r, g and b (outAverageInv averages their inverses), and each component and its
// inverse (outR .. outAInv).

// The position of `output` among the record's sixteen, in record order; -1 for any other.
int textureOutputIndex(const TextureInfo& record, const OutputInfo* output);

// Writes the value of standard output `index` (0 to 15) for `colour` to `out`: four doubles for
// outColor and outColorInv, one for the others.
void writeTextureOutput(int index, const math::Rgba& colour, void* out);

// The rule every texture answers its standard outputs by: when `output` is one of the sixteen
// and `out` is not null, writes its value for the colour that `colourOf()` computes and gives
// true; otherwise gives false, writing nothing and computing no colour, so that no input is read
// for an output the node does not have. Per shading sample: no allocation, lock or log.
template <class ColourOf>
bool answerTextureOutput(const TextureInfo& record, const OutputInfo* output, void* out,
                         ColourOf&& colourOf) {
    const int index = textureOutputIndex(record, output);
    if (index < 0 || !out) return false;
    writeTextureOutput(index, colourOf(), out);
    return true;
}

}  // namespace qm::vessa_sdk::nodes
