#pragma once

#include <tuple>

#include "nodes/framework/input_info.h"
#include "nodes/texture3d_info.h"

// The records of the two texture base types: the first part of every texture-like record.
namespace qm::vessa_sdk::nodes {

// The record of "texture" and "randomColor": the texture coordinate and the sixteen colour
// outputs every texture fills.
struct TextureInfo {
    auto bindings() {
        return std::tie(uvCoord, outColor, outColorInv, outAlpha, outAlphaInv, outAverage,
                        outAverageInv, outMin, outMax, outR, outG, outB, outA, outRInv, outGInv,
                        outBInv, outAInv);
    }

    VESSA_NODE_INPUT(math::Vec2, uvCoord);
    VESSA_NODE_OUTPUT(outColor);
    VESSA_NODE_OUTPUT(outColorInv);
    VESSA_NODE_OUTPUT(outAlpha);
    VESSA_NODE_OUTPUT(outAlphaInv);
    VESSA_NODE_OUTPUT(outAverage);
    VESSA_NODE_OUTPUT(outAverageInv);
    VESSA_NODE_OUTPUT(outMin);
    VESSA_NODE_OUTPUT(outMax);
    VESSA_NODE_OUTPUT(outR);
    VESSA_NODE_OUTPUT(outG);
    VESSA_NODE_OUTPUT(outB);
    VESSA_NODE_OUTPUT(outA);
    VESSA_NODE_OUTPUT(outRInv);
    VESSA_NODE_OUTPUT(outGInv);
    VESSA_NODE_OUTPUT(outBInv);
    VESSA_NODE_OUTPUT(outAInv);
    // Whether the last Prep of the node got through every step (record_entry_points.h): a
    // texture evaluates nothing before that.
    bool prepared = false;
};

// The record of "texture3d", base of every projected texture: a TextureInfo followed by the
// placement part that the node model also keeps in every node.
struct Texture3dInfo : TextureInfo, Texture3dPlacement {
    using Base = TextureInfo;
    using Texture3dPlacement::bindings;
};

}  // namespace qm::vessa_sdk::nodes
