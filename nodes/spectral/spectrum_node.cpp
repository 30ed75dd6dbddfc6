// The "spectrum" node: a curve the user gives point by point, passed on as it is, and its colour
// for the texture outputs.
#include <cstring>
#include <new>
#include <vector>

#include "core/sampling/spectrum.h"
#include "nodes/framework/input_buffers.h"
#include "nodes/framework/record_entry_points.h"
#include "nodes/framework/spectral_records.h"
#include "nodes/spectral/spectral_output.h"
#include "sdk/api/node_handle.h"

namespace qm::vessa_sdk::nodes {

namespace {

const math::Rgba kNoCurveColour(0.5, 0.5, 0.5, 1.0);

// The pairs of `pairs` in order, read through its stride and offset; none when it has no
// storage to read.
Spectrum copiedPairs(const BufRef& pairs) {
    Spectrum curve;
    if (!pairs.ptr || pairs.type != DataType::Vec2d) return curve;
    curve.reserve(pairs.count);
    for (uint64 k = 0; k < pairs.count; ++k) {
        math::Vec2d pair;
        std::memcpy(&pair, pairs.element(k), sizeof pair);
        curve.push_back(pair);
    }
    return curve;
}

// Linear sRGB of CIE XYZ taken relative to the D65 white (the X and Z columns scaled by its
// 0.95047057 and 1.0888287), in single precision and not clamped.
math::Rgba linearSrgbOfXyz(const math::Vec3f& xyz) {
    const float x = xyz.x, y = xyz.y, z = xyz.z;
    const float r = 3.0799563f * x - 1.5371385f * y - 0.54281527f * z;
    const float g = 1.8760108f * y - 0.9212588f * x + 0.045247365f * z;
    const float b = 0.052887414f * x - 0.2040259f * y + 1.1511371f * z;
    return math::Rgba(r, g, b, 1.0);
}

// The colour of the curve with every number passed through single precision, as the renderer's
// spectra hold them. The tabulated sums carry no 1/2 of the trapezoid rule: it is applied here.
math::Rgba curveColour(const Spectrum& curve) {
    std::vector<float> wavelengths(curve.size()), values(curve.size());
    for (uint64 i = 0; i < curve.size(); ++i) {
        wavelengths[i] = float(curve[i].x);
        values[i] = float(curve[i].y);
    }
    const vessa::TabulatedSpectrum tabulated(values.data(), wavelengths.data(),
                                             uint32(curve.size()));
    const math::Vec3f xyz = tabulated.toXyz();
    return linearSrgbOfXyz(math::Vec3f(0.5f * xyz.x, 0.5f * xyz.y, 0.5f * xyz.z));
}

}  // namespace

// The curve is the one `points` gives through its connection, if any, evaluated at no shading
// point. The node model follows a buffer's connection only for a read with a context, so a fresh
// one stands for none.
bool prepareState(SpectrumInfo& record, const interfaces::INode& own) {
    record.spectrum.clear();
    record.displayColor = kNoCurveColour;
    try {
        const Node node(const_cast<interfaces::INode*>(&own));
        EvalCtx noShadingPoint;
        const BufRef pairs = inputAsVec2dBuffer(node.findInput("points"), true, &noShadingPoint);
        // Read as the other inputs are, though nothing takes its text yet.
        node.findInput("data").asString(true);
        record.spectrum = copiedPairs(pairs);
        if (!record.spectrum.empty()) record.displayColor = curveColour(record.spectrum);
        return true;
    } catch (const std::bad_alloc&) {
        record.spectrum.clear();
        return outOfMemory("nodePrep", &own);
    }
}

// Per shading sample: no allocation, lock or log; an empty curve is handed out with a null
// pointer.
bool evaluate(const SpectrumInfo& record, EvalCtx&, const OutputInfo* output, void* out) {
    return answerCurveOrColour(record, record.outPoints, record.spectrum, output, out,
                               [&] { return record.displayColor; });
}

}  // namespace qm::vessa_sdk::nodes

VESSA_NODE_ENTRY_POINTS(spectrum, qm::vessa_sdk::nodes::SpectrumInfo)
