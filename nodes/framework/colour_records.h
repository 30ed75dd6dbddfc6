#pragma once

#include <tuple>

#include "corelib/ds_vector.h"
#include "nodes/framework/input_info.h"
#include "nodes/framework/texture_records.h"
#include "sdk/colour/image_io.h"

// The records of the colour node types. Each but invert begins with a TextureInfo.
namespace qm::vessa_sdk::nodes {

struct ColorInfo : TextureInfo {
    using Base = TextureInfo;
    auto bindings() { return std::tie(color, variation); }

    VESSA_NODE_INPUT(math::Rgba, color);
    VESSA_NODE_INPUT(double, variation);
    // `variation` was not 0 at the last Prep.
    bool varies = false;
};

// One layer of a colorBlend node: the bindings of an element of its `colors` array, named by the
// element input's path at Prep, and the element's blend mode.
struct ColorLayerInfo {
    InputInfo<math::Rgba> color;
    InputInfo<double> opacity;
    int32 blendMode = 0;
};

struct ColorBlendInfo : TextureInfo {
    using Base = TextureInfo;
    auto bindings() { return std::tie(outVector, outVectorInv); }

    VESSA_NODE_OUTPUT(outVector);
    VESSA_NODE_OUTPUT(outVectorInv);
    // Rebuilt by every Prep, one per element of `colors`.
    ds::Vector<ColorLayerInfo> layers;
};

// A stop of a colorRamp in position order: its colour binding, its position and one over the
// distance to the stop before (0 for the first and for stops too close to divide by).
struct ColorKey {
    const InputInfo<math::Rgba>* color = nullptr;
    double position = 0.0;
    double inverseGap = 0.0;
};

struct ColorRampInfo : TextureInfo {
    using Base = TextureInfo;
    auto bindings() { return std::tie(value); }

    // Sorts `keys` by position, stops at one position keeping their order, and sets their gaps.
    void orderKeys();

    VESSA_NODE_INPUT(double, value);
    // One colour binding per element of `stops`, kept from one Prep to the next.
    ds::Vector<InputInfo<math::Rgba>> colors;
    ds::Vector<ColorKey> keys;
    // 0 closest, 1 linear, 2 smoothStep.
    int32 mode = 1;
};

struct RgbXformInfo : TextureInfo {
    using Base = TextureInfo;
    auto bindings() {
        return std::tie(map, hue, saturation, brightness, contrast, invert, min, max, outVector,
                        outVectorInv);
    }

    VESSA_NODE_INPUT(math::Rgba, map);
    VESSA_NODE_INPUT(double, hue);
    VESSA_NODE_INPUT(double, saturation);
    VESSA_NODE_INPUT(double, brightness);
    VESSA_NODE_INPUT(double, contrast);
    VESSA_NODE_INPUT(bool, invert);
    VESSA_NODE_INPUT(double, min);
    VESSA_NODE_INPUT(double, max);
    VESSA_NODE_OUTPUT(outVector);
    VESSA_NODE_OUTPUT(outVectorInv);
    math::Mat4 matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // One of the four adjustments is not 0.
    bool adjusted = false;
    // One of them is connected, so Eval builds the matrix itself.
    bool perEval = true;
    // Between the colour space of the node connected to `map` and linear.
    impl::ColorProcessorHandle toLinear;
    impl::ColorProcessorHandle fromLinear;
};

struct InvertInfo {
    auto bindings() {
        return std::tie(scalar, vector, colorSpace, outScalar, outVec2, outVec3, outVec4);
    }

    VESSA_NODE_INPUT(double, scalar);
    VESSA_NODE_INPUT(math::Vec4, vector);
    VESSA_NODE_INPUT(String, colorSpace);
    VESSA_NODE_OUTPUT(outScalar);
    VESSA_NODE_OUTPUT(outVec2);
    VESSA_NODE_OUTPUT(outVec3);
    VESSA_NODE_OUTPUT(outVec4);
    bool scalarConnected = false;
    bool vectorConnected = false;
    // From `colorSpace` to linear and back; empty for an empty or "linear" space.
    impl::ColorProcessorHandle toLinear;
    impl::ColorProcessorHandle fromLinear;
};

}  // namespace qm::vessa_sdk::nodes
