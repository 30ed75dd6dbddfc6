#pragma once

#include <tuple>

#include "core/vector2d.h"
#include "corelib/buf_ref.h"
#include "corelib/hash_map.h"
#include "nodes/framework/input_info.h"
#include "nodes/framework/named_uv_info.h"
#include "nodes/framework/texture_records.h"
#include "sdk/api/output_handle.h"

// The records of the texture-coordinate node types and of the grating filter.
namespace qm::vessa_sdk::nodes {

// The inputs that texform and placementTexform share, in their record order after `uvCoord`.
#define VESSA_NODE_TEXFORM_INPUTS    \
    VESSA_NODE_INPUT(bool, mirrorU); \
    VESSA_NODE_INPUT(bool, mirrorV); \
    VESSA_NODE_INPUT(bool, wrapU);   \
    VESSA_NODE_INPUT(bool, wrapV);   \
    VESSA_NODE_INPUT(bool, stagger)

// The cosine and sine of one angle, worked out by Prep for the angle that a binding caches, so
// that an Eval turning by that angle needs neither.
struct CachedTurn {
    double radians = 0.0;
    double cos = 1.0;
    double sin = 0.0;
};

struct TexformInfo : TextureInfo {
    using Base = TextureInfo;
    auto bindings() {
        return std::tie(mirrorU, mirrorV, wrapU, wrapV, stagger, autoAspect, repeat, offset, rotate,
                        mode, center, flipU, flipV, outU, outV, outUV);
    }

    VESSA_NODE_TEXFORM_INPUTS;
    VESSA_NODE_INPUT(bool, autoAspect);
    VESSA_NODE_INPUT(math::Vec2, repeat);
    VESSA_NODE_INPUT(math::Vec2, offset);
    VESSA_NODE_INPUT(double, rotate);
    VESSA_NODE_INPUT(String, mode);
    VESSA_NODE_INPUT(math::Vec2, center);
    VESSA_NODE_INPUT(bool, flipU);
    VESSA_NODE_INPUT(bool, flipV);
    VESSA_NODE_OUTPUT(outU);
    VESSA_NODE_OUTPUT(outV);
    VESSA_NODE_OUTPUT(outUV);
    // 1 "decal", 2 "usd", 0 any other.
    int32 modeCode = 0;
    // The turn by the cached rotate (clockwise).
    CachedTurn turn;
    // The outAspect output of the first node fed by outUV that has one; last, so released first.
    Output aspectOutput{nullptr};
};

struct PlacementTexformInfo : TextureInfo {
    using Base = TextureInfo;
    auto bindings() {
        return std::tie(coverage, translateFrame, rotateFrame, mirrorU, mirrorV, wrapU, wrapV,
                        stagger, repeat, offset, rotate, flipU, flipV, outU, outV, outUV);
    }

    VESSA_NODE_INPUT(math::Vec2, coverage);
    VESSA_NODE_INPUT(math::Vec2, translateFrame);
    VESSA_NODE_INPUT(double, rotateFrame);
    VESSA_NODE_TEXFORM_INPUTS;
    VESSA_NODE_INPUT(math::Vec2, repeat);
    VESSA_NODE_INPUT(math::Vec2, offset);
    VESSA_NODE_INPUT(double, rotate);
    VESSA_NODE_INPUT(bool, flipU);
    VESSA_NODE_INPUT(bool, flipV);
    VESSA_NODE_OUTPUT(outU);
    VESSA_NODE_OUTPUT(outV);
    VESSA_NODE_OUTPUT(outUV);
    // The turns by the cached rotateFrame and rotate.
    CachedTurn frameTurn;
    CachedTurn turn;
};

#undef VESSA_NODE_TEXFORM_INPUTS

struct DefaultUVsInfo {
    auto bindings() {
        return std::tie(uv0, uv1, uv2, uv3, uv4, uv5, uv6, uv7, uv8, uv9, uv10, uv11, uv12, uv13,
                        uv14, uv15);
    }

    VESSA_NODE_OUTPUT(uv0);
    VESSA_NODE_OUTPUT(uv1);
    VESSA_NODE_OUTPUT(uv2);
    VESSA_NODE_OUTPUT(uv3);
    VESSA_NODE_OUTPUT(uv4);
    VESSA_NODE_OUTPUT(uv5);
    VESSA_NODE_OUTPUT(uv6);
    VESSA_NODE_OUTPUT(uv7);
    VESSA_NODE_OUTPUT(uv8);
    VESSA_NODE_OUTPUT(uv9);
    VESSA_NODE_OUTPUT(uv10);
    VESSA_NODE_OUTPUT(uv11);
    VESSA_NODE_OUTPUT(uv12);
    VESSA_NODE_OUTPUT(uv13);
    VESSA_NODE_OUTPUT(uv14);
    VESSA_NODE_OUTPUT(uv15);
};

struct GratingFilterInfo {
    auto bindings() {
        return std::tie(type, resolution, rotation, opacity, lineThickness, lineSpacing,
                        randomLines, outBuffer);
    }

    // What Eval answers for outBuffer: the drawn pixels, none before a Prep drew them.
    BufRef linesBuffer() const {
        BufRef buffer;
        buffer.ptr = lines.data;
        buffer.type = DataType::Rgb8;
        buffer.count = uint64(lines.width) * lines.height;
        buffer.stride = 3;
        return buffer;
    }

    VESSA_NODE_INPUT(String, type);
    VESSA_NODE_INPUT(uint64, resolution);
    VESSA_NODE_INPUT(double, rotation);
    VESSA_NODE_INPUT(double, opacity);
    VESSA_NODE_INPUT(uint64, lineThickness);
    VESSA_NODE_INPUT(uint64, lineSpacing);
    VESSA_NODE_INPUT(uint64, randomLines);
    VESSA_NODE_OUTPUT(outBuffer);
    // Owned, or a borrowed view (wrap) that the record never frees.
    vessa::Vector2d<math::Rgb8> lines;
};

}  // namespace qm::vessa_sdk::nodes
