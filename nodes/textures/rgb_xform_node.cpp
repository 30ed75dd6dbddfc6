// The "rgbXform" node: a colour (typically a texture's) inverted, turned in hue, saturated,
// scaled in contrast, shifted in brightness and limited to a range. When the texture behind
// `map` reports the colour space its texels were in, the adjustment happens in that space.
#include <algorithm>
#include <cmath>

#include "nodes/framework/colour_adjust.h"
#include "nodes/framework/colour_records.h"
#include "nodes/framework/record_entry_points.h"
#include "nodes/framework/texture_outputs.h"
#include "nodes/textures/colour_space_pixels.h"
#include "sdk/api/interfaces/i_node.h"
#include "sdk/api/interfaces/i_output.h"

namespace qm::vessa_sdk::nodes {

namespace {

// An adjustment smaller than this changes no colour; the matrix is then left out.
constexpr double kSmallestAdjustment = 1e-12;

const math::Mat4 kIdentity(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);

// A connected input evaluated once without a context, else its stored value.
double preparedValue(const InputInfo<double>& binding) {
    double evaluated = 0.0;
    if (!binding.constant && binding.input->asReal(evaluated, true, nullptr)) return evaluated;
    return binding.value;
}

// The colour space the node behind a connected `map` reports through "outColorSpace".
bool reportedSpace(const RgbXformInfo& record, String& space) {
    if (!record.map.input->connected()) return false;
    const interfaces::IOutput* source = record.map.input->output();
    const interfaces::INode* owner = source ? source->ownerNode() : nullptr;
    const String name("outColorSpace");
    if (!owner || !owner->hasOutput(name, AttrType_Null)) return false;
    const interfaces::IOutput* reported = owner->output(name);
    return reported && reported->asString(space, nullptr);
}

// (r, g, b, 1) times the matrix, whose rows are the input channels' shares and the offset.
math::Vec3d transformed(const math::Mat4& m, const math::Vec3d& c) {
    const auto channel = [&](int j) {
        return c.x * m.m[j] + c.y * m.m[4 + j] + c.z * m.m[8 + j] + m.m[12 + j];
    };
    return math::Vec3d(channel(0), channel(1), channel(2));
}

// Below `low` becomes `low`, then above `high` becomes `high`: with low above high every channel
// ends at high, as stored scenes show.
double limited(double x, double low, double high) {
    if (x < low) x = low;
    if (x > high) x = high;
    return x;
}

double unit(double x) {
    return std::clamp(x, 0.0, 1.0);
}

}  // namespace

void initState(RgbXformInfo& record) {
    record.matrix = kIdentity;
    record.adjusted = false;
    record.perEval = true;
    record.toLinear = record.fromLinear = nullptr;
}

bool prepareState(RgbXformInfo& record, const interfaces::INode&) {
    const double hue = preparedValue(record.hue);
    const double saturation = preparedValue(record.saturation);
    const double contrast = preparedValue(record.contrast);
    const double brightness = preparedValue(record.brightness);
    record.matrix = kIdentity;
    record.adjusted =
        std::abs(hue) >= kSmallestAdjustment || std::abs(saturation) >= kSmallestAdjustment ||
        std::abs(contrast) >= kSmallestAdjustment || std::abs(brightness) >= kSmallestAdjustment;
    record.perEval = record.hue.input->connected() || record.saturation.input->connected() ||
                     record.contrast.input->connected() || record.brightness.input->connected();
    String space;
    if (reportedSpace(record, space)) {
        processorsForSpace(space, record.toLinear, record.fromLinear);
    } else {
        record.toLinear = record.fromLinear = nullptr;
    }
    if (!record.perEval)
        rgbXformMatrix(record.matrix, hue, saturation, contrast, brightness,
                       record.toLinear != nullptr);
    return true;
}

// Per shading sample: no allocation, lock or log; the matrix is built here only when one of its
// inputs is connected.
bool evaluate(const RgbXformInfo& record, EvalCtx& ctx, const OutputInfo* output, void* out) {
    const bool vector = output == &record.outVector;
    const bool vectorInv = output == &record.outVectorInv;
    const int index = textureOutputIndex(record, output);
    if (!output || (!vector && !vectorInv && index < 0)) return false;
    const math::Rgba map = record.map.current(&ctx);
    // The alpha outputs give the alpha as it arrives.
    if (output == &record.outAlpha) return answer(out, map.a);
    if (output == &record.outAlphaInv) return answer(out, 1.0 - map.a);

    math::Vec3d c(map.r, map.g, map.b);
    double alpha = map.a;
    convertPixel(record.fromLinear.get(), c);
    const bool invert = record.invert.current(&ctx);
    const double low = record.min.current(&ctx);
    const double high = record.max.current(&ctx);
    if (invert) {
        c = math::Vec3d(1.0 - c.x, 1.0 - c.y, 1.0 - c.z);
        alpha = 1.0 - alpha;
    }
    if (record.perEval) {
        math::Mat4 matrix;
        rgbXformMatrix(matrix, record.hue.current(&ctx), record.saturation.current(&ctx),
                       record.contrast.current(&ctx), record.brightness.current(&ctx),
                       record.toLinear != nullptr);
        c = transformed(matrix, c);
    } else if (record.adjusted) {
        c = transformed(record.matrix, c);
    }
    c = math::Vec3d(limited(c.x, low, high), limited(c.y, low, high), limited(c.z, low, high));
    if (vector) return answer(out, math::Vec3(c.x, c.y, c.z));
    if (vectorInv) return answer(out, math::Vec3(1.0 - c.x, 1.0 - c.y, 1.0 - c.z));
    convertPixel(record.toLinear.get(), c);
    writeTextureOutput(index, math::Rgba(unit(c.x), unit(c.y), unit(c.z), unit(alpha)), out);
    return true;
}

}  // namespace qm::vessa_sdk::nodes

VESSA_NODE_ENTRY_POINTS(rgbXform, qm::vessa_sdk::nodes::RgbXformInfo)
