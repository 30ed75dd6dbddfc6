// "bitmapTexture": an image a host holds in memory, handed over as one of four buffers (float
// RGBA, float RGB, 8-bit RGBA, 8-bit RGB, in that order of preference) with its width and height
// as inputs. Eval reads the texel under the coordinate, unfiltered, lays a transparent texel over
// the border colour and gives the border colour outside the unit square. The buffer and the size
// come from outside: a texel the buffer does not hold gives the border colour, whatever the
// width and height say.
#include <algorithm>
#include <cmath>

#include "nodes/framework/file_texture_records.h"
#include "nodes/framework/record_entry_points.h"
#include "sdk/api/interfaces/i_input.h"

namespace qm::vessa_sdk::nodes {

namespace {

constexpr double kBitmapAverageWeight = 0.3333333333333333;
// Sizes beyond this are no image a buffer can hold, and their products would not fit.
constexpr uint64 kMaxBitmapSide = uint64(1) << 32;

// Whether the buffer's elements are a run of `component` scalars that may be read.
bool readableBitmap(const BufRef& buffer, DataType component) {
    return buffer.ptr && buffer.count != 0 && !buffer.validationError() &&
           typeElemType(buffer.type) == component && buffer.typeElemCount() != 0;
}

// Component `index` of the buffer's components taken as one flat run (below count times the
// components of an element), as a float.
float bitmapComponent(const BufRef& buffer, uint64 index, bool isFloat) {
    const uint64 perElement = buffer.typeElemCount();
    const auto* element = static_cast<const unsigned char*>(buffer.element(index / perElement));
    const uint64 within = index % perElement;
    if (isFloat) return reinterpret_cast<const float*>(element)[within];
    return float(element[within]) * 0.003921569f;
}

// The texel under (u, v), false when the buffer does not hold it.
bool bitmapTexel(const BitmapTextureInfo& record, uint64 width, uint64 height, double u, double v,
                 math::Rgba& texel) {
    if (width == 0 || height == 0 || width > kMaxBitmapSide || height > kMaxBitmapSide)
        return false;
    // u = 1 and v = 1 lie in the last column and row.
    const uint64 column = std::min(uint64(std::floor(double(width) * u)), width - 1);
    const uint64 row = std::min(uint64(std::floor(double(height) * v)), height - 1);
    const uint64 channels = uint64(record.channels);
    const uint64 texels = uint64(static_cast<unsigned __int128>(record.pixels.count) *
                                 record.pixels.typeElemCount() / channels);
    const uint64 index = row * width + column;
    if (index >= texels) return false;
    const bool isFloat = record.floatPixels;
    const uint64 first = index * channels;
    texel.r = bitmapComponent(record.pixels, first, isFloat);
    texel.g = bitmapComponent(record.pixels, first + 1, isFloat);
    texel.b = bitmapComponent(record.pixels, first + 2, isFloat);
    texel.a = channels == 4 ? bitmapComponent(record.pixels, first + 3, isFloat) : 1.0;
    return true;
}

math::Rgba invertedBitmapColour(const math::Rgba& c) {
    return math::Rgba(1 - c.r, 1 - c.g, 1 - c.b, 1 - c.a);
}

// outAverage, outAverageInv, outMin and outMax of `c`; false for any other output.
bool answerBitmapSummary(const BitmapTextureInfo& record, const OutputInfo* output,
                         const math::Rgba& c, void* out) {
    if (output == &record.outAverage) return answer(out, (c.r + c.g + c.b) * kBitmapAverageWeight);
    if (output == &record.outAverageInv)
        return answer(out, ((1 - c.r) + (1 - c.g) + (1 - c.b)) * kBitmapAverageWeight);
    if (output == &record.outMin) return answer(out, std::min({c.r, c.g, c.b}));
    if (output == &record.outMax) return answer(out, std::max({c.r, c.g, c.b}));
    return false;
}

}  // namespace

// The buffer Eval reads: the first of the four that holds elements.
bool prepareState(BitmapTextureInfo& record, const interfaces::INode&) {
    record.hasPixels = record.eightBit = record.floatPixels = false;
    record.channels = 0;
    record.pixels = BufRef();
    record.colorSpaceName = record.colorSpace.value;
    record.interpolationName = record.interpolation.value;
    record.borderColorConnected = record.borderColor.input && record.borderColor.input->connected();
    const struct {
        const InputInfo<BufRef>& buffer;
        bool isFloat;
        int32 channels;
    } choices[] = {
        {record.hdrRgba, true, 4},
        {record.hdrRgb, true, 3},
        {record.ldrRgba, false, 4},
        {record.ldrRgb, false, 3},
    };
    for (const auto& choice : choices) {
        if (choice.buffer.value.count == 0) continue;
        // A buffer of another component type than its input's gives the border colour.
        record.hasPixels =
            readableBitmap(choice.buffer.value, choice.isFloat ? DataType::Float : DataType::Byte);
        record.floatPixels = choice.isFloat;
        record.eightBit = !choice.isFloat;
        record.channels = choice.channels;
        record.pixels = choice.buffer.value;
        break;
    }
    return true;
}

// Per shading sample: no allocation, lock or log.
bool evaluate(const BitmapTextureInfo& record, EvalCtx& ctx, const OutputInfo* output, void* out) {
    if (!output) return false;
    const uint64 width = record.xRes.current(&ctx);
    const uint64 height = record.yRes.current(&ctx);
    if (output == &record.outRes)
        return answer(out, math::Vec2(double(float(width)), double(float(height))));
    const math::Vec2 uv = record.uvCoord.current(&ctx);
    const math::Rgba border = record.borderColor.current(&ctx);
    math::Rgba texel;
    const bool inside = record.hasPixels && uv.x >= 0.0 && uv.x <= 1.0 && uv.y >= 0.0 &&
                        uv.y <= 1.0 && bitmapTexel(record, width, height, uv.x, uv.y, texel);
    const math::Rgba& vector = inside ? texel : border;
    if (output == &record.outVector) return answer(out, math::Vec3(vector.r, vector.g, vector.b));
    if (output == &record.outVectorInv)
        return answer(out, math::Vec3(1 - vector.r, 1 - vector.g, 1 - vector.b));

    math::Rgba colour = border;
    double alpha = record.borderColorConnected ? border.a : 0.0;
    if (inside) {
        colour = texel;
        const double a = texel.a;
        if (std::fabs(1 - a) >= 1e-12) {
            colour.r = a * texel.r + (1 - a) * border.r;
            colour.g = a * texel.g + (1 - a) * border.g;
            colour.b = a * texel.b + (1 - a) * border.b;
        }
        alpha = record.channels == 4 ? a : (colour.r + colour.g + colour.b) * kBitmapAverageWeight;
    }
    if (output == &record.outColor) return answer(out, colour);
    if (output == &record.outColorInv) return answer(out, invertedBitmapColour(colour));
    if (output == &record.outAlpha) return answer(out, alpha);
    if (output == &record.outAlphaInv) return answer(out, 1 - alpha);
    return answerBitmapSummary(record, output, colour, out);
}

}  // namespace qm::vessa_sdk::nodes

VESSA_NODE_ENTRY_POINTS(bitmapTexture, qm::vessa_sdk::nodes::BitmapTextureInfo)
