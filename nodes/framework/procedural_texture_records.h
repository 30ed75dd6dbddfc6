/*
 * Declares the data records that the shared Init, Prep and output dispatch work on for these
 * textures. Each record names Texture3dInfo as its Base and lists just its own bindings, so Init
 * and Prep handle the inherited part first and stop if it fails, while output dispatch searches
 * the record's own outputs before the inherited ones. Fields outside bindings(), such as is3d, are
 * not touched by those shared steps and keep their initial values until a type's own code sets
 * them.
 */
#pragma once

#include <tuple>

#include "nodes/framework/input_info.h"
#include "nodes/framework/texture_records.h"

// The records of the projected and procedural textures: each a Texture3dInfo followed by its own
// inputs, outputs and the state its Prep reads off them.
namespace qm::vessa_sdk::nodes {

// Has no outputs of its own, so output dispatch finds its match, if any, in the Texture3dInfo
// part; GridInfo works the same way.
struct CheckerInfo : Texture3dInfo {
    using Base = Texture3dInfo;
    auto bindings() { return std::tie(color1, color2, invert, blur); }

    VESSA_NODE_INPUT(math::Rgba, color1);
    VESSA_NODE_INPUT(math::Rgba, color2);
    VESSA_NODE_INPUT(bool, invert);
    VESSA_NODE_INPUT(double, blur);
};

struct GridInfo : Texture3dInfo {
    using Base = Texture3dInfo;
    auto bindings() { return std::tie(color, background, count, thickness, invert); }

    VESSA_NODE_INPUT(math::Rgba, color);
    VESSA_NODE_INPUT(math::Rgba, background);
    VESSA_NODE_INPUT(math::Vec2, count);
    VESSA_NODE_INPUT(math::Vec2, thickness);
    VESSA_NODE_INPUT(bool, invert);
};

struct NoiseInfo : Texture3dInfo {
    using Base = Texture3dInfo;
    // Inputs come before outputs, and binding stops at the first failure: if "octaves" were
    // missing, "scale" would be bound but nothing after it.
    auto bindings() {
        return std::tie(scale, octaves, amplitude, lacunarity, persistence, range, offset, outValue,
                        outVector, outVectorInv);
    }

    VESSA_NODE_INPUT(double, scale);
    // Binds only to an input of the UInt kind; one of the Int kind fails Init as a wrong type.
    VESSA_NODE_INPUT(uint64, octaves);
    VESSA_NODE_INPUT(double, amplitude);
    VESSA_NODE_INPUT(double, lacunarity);
    VESSA_NODE_INPUT(double, persistence);
    VESSA_NODE_INPUT(double, range);
    VESSA_NODE_INPUT(double, offset);
    VESSA_NODE_OUTPUT(outValue);
    VESSA_NODE_OUTPUT(outVector);
    VESSA_NODE_OUTPUT(outVectorInv);
};

struct ThicknessMapInfo : Texture3dInfo {
    using Base = Texture3dInfo;
    // A member left out of this list would still compile, but Init would never bind it and Prep
    // would never refresh it.
    auto bindings() { return std::tie(map, min, max, outThickness); }

    VESSA_NODE_INPUT(double, map);
    VESSA_NODE_INPUT(double, min);
    VESSA_NODE_INPUT(double, max);
    VESSA_NODE_OUTPUT(outThickness);
};

struct TriplanarInfo : Texture3dInfo {
    using Base = Texture3dInfo;
    auto bindings() { return std::tie(xAxis, yAxis, zAxis, blend, outVector, outVectorInv); }

    VESSA_NODE_INPUT(math::Rgba, xAxis);
    VESSA_NODE_INPUT(math::Rgba, yAxis);
    VESSA_NODE_INPUT(math::Rgba, zAxis);
    VESSA_NODE_INPUT(double, blend);
    VESSA_NODE_OUTPUT(outVector);
    VESSA_NODE_OUTPUT(outVectorInv);
    // These flags are separate from each input's `constant`, which Prep refreshes by itself;
    // getNodeInfo leaves them as they are.
    bool xConnected = false;
    bool yConnected = false;
    bool zConnected = false;
};

// The five outputs of the textures that also bend the normal.
#define VESSA_NODE_SURFACE_OUTPUTS  \
    VESSA_NODE_OUTPUT(outNormal);   \
    VESSA_NODE_OUTPUT(outColor);    \
    VESSA_NODE_OUTPUT(outColorInv); \
    VESSA_NODE_OUTPUT(outAlpha);    \
    VESSA_NODE_OUTPUT(outAlphaInv)

struct ScratchesInfo : Texture3dInfo {
    using Base = Texture3dInfo;
    // The surface output macro only declares its five members, so they have to be listed here by
    // hand as well.
    auto bindings() {
        return std::tie(dimension, scale, width, depth, anisotropy, rotation, tangentFrame,
                        outNormal, outColor, outColorInv, outAlpha, outAlphaInv);
    }

    VESSA_NODE_INPUT(String, dimension);
    VESSA_NODE_INPUT(double, scale);
    VESSA_NODE_INPUT(double, width);
    VESSA_NODE_INPUT(double, depth);
    VESSA_NODE_INPUT(double, anisotropy);
    VESSA_NODE_INPUT(double, rotation);
    VESSA_NODE_INPUT(math::Mat3, tangentFrame);
    // The macro's last declaration has no semicolon; the one here ends it.
    VESSA_NODE_SURFACE_OUTPUTS;
    // 1 when `dimension` is "3D", ignoring case.
    int32 is3d = 0;
};

struct FlakesInfo : Texture3dInfo {
    using Base = Texture3dInfo;
    auto bindings() {
        return std::tie(dimension, distribution, size, density, variation, deviation, tangentFrame,
                        outNormal, outColor, outColorInv, outAlpha, outAlphaInv);
    }

    VESSA_NODE_INPUT(String, dimension);
    VESSA_NODE_INPUT(String, distribution);
    VESSA_NODE_INPUT(double, size);
    VESSA_NODE_INPUT(double, density);
    VESSA_NODE_INPUT(double, variation);
    VESSA_NODE_INPUT(double, deviation);
    VESSA_NODE_INPUT(math::Mat3, tangentFrame);
    // Declares the same five outputs as in ScratchesInfo, again repeated in bindings().
    VESSA_NODE_SURFACE_OUTPUTS;
    // Flakes read as 3D until a Prep says otherwise.
    int32 is3d = 1;
    // 1 when `distribution` is "vonMisesFisher", ignoring case.
    int32 vonMisesFisher = 0;
};

struct VoronoiInfo : Texture3dInfo {
    using Base = Texture3dInfo;
    // Of the surface outputs only outNormal is used here, so the outputs are declared one by one
    // instead of through the macro.
    auto bindings() {
        return std::tie(dimension, mode, scale, jitter, smoothness, deviation, chromatic, invert,
                        saturation, brightness, contrast, min, max, tangentFrame, outNormal,
                        outValue, outVector, outVectorInv);
    }

    VESSA_NODE_INPUT(String, dimension);
    VESSA_NODE_INPUT(String, mode);
    VESSA_NODE_INPUT(double, scale);
    VESSA_NODE_INPUT(double, jitter);
    VESSA_NODE_INPUT(double, smoothness);
    VESSA_NODE_INPUT(double, deviation);
    VESSA_NODE_INPUT(bool, chromatic);
    VESSA_NODE_INPUT(bool, invert);
    VESSA_NODE_INPUT(double, saturation);
    VESSA_NODE_INPUT(double, brightness);
    VESSA_NODE_INPUT(double, contrast);
    VESSA_NODE_INPUT(double, min);
    VESSA_NODE_INPUT(double, max);
    VESSA_NODE_INPUT(math::Mat3, tangentFrame);
    VESSA_NODE_OUTPUT(outNormal);
    VESSA_NODE_OUTPUT(outValue);
    VESSA_NODE_OUTPUT(outVector);
    VESSA_NODE_OUTPUT(outVectorInv);
    // Starts at 0 as in ScratchesInfo, whereas FlakesInfo starts at 1.
    int32 is3d = 0;
    // "edge" 1, "voronoise" 2, "watercolor" 3, any other 0, ignoring case.
    int32 modeCode = 0;
};

}  // namespace qm::vessa_sdk::nodes
