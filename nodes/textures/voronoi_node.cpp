// The "voronoi" node: a cell pattern at the pattern point (3D) or the texture coordinate (2D),
// grey or a random colour per cell, adjusted in saturation, brightness and contrast and limited
// to [min, max]. The value comes unclamped through the node's own outputs, clamped through the
// standard ones, and as a normal tilted by the colour through outNormal.
#include <cmath>

#include "nodes/framework/colour_adjust.h"
#include "nodes/framework/procedural_texture_records.h"
#include "nodes/framework/record_entry_points.h"
#include "nodes/framework/texture_outputs.h"
#include "nodes/textures/cell_pattern_modes.h"
#include "nodes/textures/pattern_point.h"
#include "nodes/textures/tangent_frame_normal.h"
#include "nodes/textures/voronoi_kernels.h"

namespace qm::vessa_sdk::nodes {

namespace {

enum VoronoiPattern : int32 { kClosest = 0, kEdge = 1, kVoronoise = 2, kWatercolor = 3 };

int32 voronoiPatternOf(const String& text) {
    if (String::compareNoCase(text.buf(), "edge") == 0) return kEdge;
    if (String::compareNoCase(text.buf(), "voronoise") == 0) return kVoronoise;
    if (String::compareNoCase(text.buf(), "watercolor") == 0) return kWatercolor;
    return kClosest;
}

// The frequency of a scale of 0.
constexpr double kCellZeroScaleFrequency = 1e20;

struct Sample {
    float x, y, z;
    float jitter, smoothness;
};

float greyKernel(int32 pattern, bool is3d, const Sample& s) {
    switch (pattern) {
        case kEdge:
            return is3d ? voronoiEdge3d(s.x, s.y, s.z, s.jitter)
                        : voronoiEdge2d(s.x, s.y, s.jitter);
        case kVoronoise:
            return is3d ? voronoise3d(s.x, s.y, s.z, s.jitter, s.smoothness)
                        : voronoise2d(s.x, s.y, s.jitter, s.smoothness);
        case kWatercolor:
            return is3d ? voronoiWatercolor3d(s.x, s.y, s.z, s.jitter, s.smoothness)
                        : voronoiWatercolor2d(s.x, s.y, s.jitter, s.smoothness);
        default:
            return is3d ? voronoiClosest3d(s.x, s.y, s.z, s.jitter)
                        : voronoiClosest2d(s.x, s.y, s.jitter);
    }
}

// The edge pattern has no colour of its own: its cells take the closest cell's. The 2D sample
// has z = 0, so the watercolour colour slices the 3D one.
math::Vec3f colourKernel(int32 pattern, bool is3d, const Sample& s) {
    switch (pattern) {
        case kVoronoise:
            return is3d ? voronoiseColor3d(s.x, s.y, s.z, s.jitter, s.smoothness)
                        : voronoiseColor2d(s.x, s.y, s.jitter, s.smoothness);
        case kWatercolor:
            return voronoiWatercolorColor(s.x, s.y, s.z, s.jitter, s.smoothness);
        default:
            return is3d ? voronoiCellColor3d(s.x, s.y, s.z, s.jitter)
                        : voronoiCellColor2d(s.x, s.y, s.jitter);
    }
}

// The pattern's colour after the adjustments, unclamped, and its alpha: the raw mean of the
// kernel's colour, inverted with it but not adjusted.
struct VoronoiColour {
    math::Vec3 rgb;
    double alpha;
    bool chromatic;
};

// Below `low` (or not a number) becomes `low`, then above `high` becomes `high`.
double limitedOrLow(double value, double low, double high) {
    if (!(value >= low)) value = low;
    return value > high ? high : value;
}

VoronoiColour voronoiColour(const VoronoiInfo& record, EvalCtx& ctx) {
    const double scale = record.scale.current(&ctx);
    Sample s{0.0f, 0.0f, 0.0f, float(record.jitter.current(&ctx)),
             float(record.smoothness.current(&ctx))};
    const bool chromatic = record.chromatic.current(&ctx);
    const double f = scale != 0.0 ? 10.0 / scale : kCellZeroScaleFrequency;
    const bool is3d = record.is3d == 1;
    if (is3d) {
        const math::Vec3 p = patternPoint(record, ctx);
        s.x = float(f * p.x), s.y = float(f * p.y), s.z = float(f * p.z);
    } else {
        const math::Vec2 uv = record.uvCoord.current(&ctx);
        s.x = float(f * uv.x), s.y = float(f * uv.y);
    }
    math::Vec3f raw;
    if (chromatic) {
        raw = colourKernel(record.modeCode, is3d, s);
    } else {
        const float d = greyKernel(record.modeCode, is3d, s);
        raw = math::Vec3f(d, d, d);
    }
    double alpha = (raw.x + raw.y + raw.z) * 0.33333334f;
    double x = raw.x, y = raw.y, z = raw.z;
    if (record.invert.current(&ctx)) {
        x = 1.0 - x, y = 1.0 - y, z = 1.0 - z;
        alpha = 1.0 - alpha;
    }
    // Saturation about the luminance, then contrast about 0.5 and brightness, both cubed.
    math::Mat4 m;
    rgbXformMatrix(m, 0.0, record.saturation.current(&ctx), record.contrast.current(&ctx),
                   record.brightness.current(&ctx), false);
    const double low = record.min.current(&ctx);
    const double high = record.max.current(&ctx);
    const math::Vec3 rgb(limitedOrLow(x * m.m[0] + y * m.m[4] + z * m.m[8] + m.m[12], low, high),
                         limitedOrLow(x * m.m[1] + y * m.m[5] + z * m.m[9] + m.m[13], low, high),
                         limitedOrLow(x * m.m[2] + y * m.m[6] + z * m.m[10] + m.m[14], low, high));
    return {rgb, alpha, chromatic};
}

// A value above 1 becomes 1, one not at least 0 (NaN too) becomes 0.
double clamped(double value) {
    if (value > 1.0) return 1.0;
    return value >= 0.0 ? value : 0.0;
}

math::Rgba clampedColour(const VoronoiColour& c) {
    return math::Rgba(clamped(c.rgb.x), clamped(c.rgb.y), clamped(c.rgb.z), clamped(c.alpha));
}

// The grey value picks one of three directions by its third of [0, 1].
math::Vec3 greyDirection(double r) {
    return math::Vec3(2.0 * (r <= 0.33 ? r : 0.0) - 1.0,
                      2.0 * (r > 0.33 && r <= 0.66 ? r : 0.0) - 1.0, r > 0.66 ? r : 0.0);
}

math::Vec3 voronoiNormal(const VoronoiInfo& record, EvalCtx& ctx) {
    const VoronoiColour colour = voronoiColour(record, ctx);
    const math::Rgba c = clampedColour(colour);
    const math::Vec3 direction =
        colour.chromatic ? math::Vec3(2.0 * c.r - 1.0, 2.0 * c.g - 1.0, c.b) : greyDirection(c.r);
    // A colour at the middle grey of red and green without blue has no direction: no tilt.
    return tiltedNormal(record.tangentFrame.current(&ctx),
                        deviatedNormal(direction, record.deviation.current(&ctx)));
}

}  // namespace

bool prepareState(VoronoiInfo& record, const interfaces::INode&) {
    record.parseModes();
    record.is3d = dimensionCode(record.dimension.current(nullptr));
    record.modeCode = voronoiPatternOf(record.mode.current(nullptr));
    return true;
}

// Per shading sample: no allocation, lock or log.
bool evaluate(const VoronoiInfo& record, EvalCtx& ctx, const OutputInfo* output, void* out) {
    if (output == &record.outValue) {
        const math::Vec3 rgb = voronoiColour(record, ctx).rgb;
        return answer(out, (rgb.x + rgb.y + rgb.z) * 0.3333333333333333);
    }
    if (output == &record.outVector) return answer(out, voronoiColour(record, ctx).rgb);
    if (output == &record.outVectorInv) {
        const math::Vec3 rgb = voronoiColour(record, ctx).rgb;
        return answer(out, math::Vec3(1.0 - rgb.x, 1.0 - rgb.y, 1.0 - rgb.z));
    }
    if (output == &record.outNormal) return answer(out, voronoiNormal(record, ctx));
    return answerTextureOutput(record, output, out,
                               [&] { return clampedColour(voronoiColour(record, ctx)); });
}

}  // namespace qm::vessa_sdk::nodes

VESSA_NODE_ENTRY_POINTS(voronoi, qm::vessa_sdk::nodes::VoronoiInfo)
