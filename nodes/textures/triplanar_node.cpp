// "triplanar": three textures projected along the coordinate axes and triplanarColour by the
// surface normal. Each axis input is read with the context's UV sets replaced by its plane's
// coordinate (in the call's own storage; the caller's sets come back before Eval returns), and the
// dominant plane's colour is mixed with the normal-weighted sum of the three by `blend`.
#include "nodes/framework/procedural_texture_records.h"
#include "nodes/framework/record_entry_points.h"
#include "nodes/framework/texture_coords.h"
#include "nodes/framework/texture_outputs.h"
#include "sdk/api/interfaces/i_input.h"

namespace qm::vessa_sdk::nodes {

namespace {

bool axisConnected(const InputInfo<math::Rgba>& binding) {
    return binding.input && binding.input->connected();
}

// The screen projections have no normal: no plane is weighted, and z is the dominant one.
bool projectsFromScreen(int32 mode) {
    return mode == 5 || mode == 6;
}

// `binding` read with every UV set of `ctx` at `plane`.
math::Rgba readAxisOnPlane(const InputInfo<math::Rgba>& binding, EvalCtx& ctx,
                           math::Vec2f (&sets)[EvalCtx::kScratchUVCount],
                           const math::Vec2d& plane) {
    for (math::Vec2f& set : sets) set = math::Vec2f(float(plane.x), float(plane.y));
    return binding.current(&ctx);
}

// The triplanarColour colour at the context's shading point.
math::Rgba triplanarColour(const TriplanarInfo& record, EvalCtx& ctx) {
    impl::TextureCoords coords;
    impl::textureCoords(coords, &ctx, record);
    math::Vec3d weights = coords.weights;
    int32 axis = coords.axis;
    if (projectsFromScreen(record.projectionCode)) {
        weights = math::Vec3d(0.0, 0.0, 0.0);
        axis = 2;
    }
    // An unconnected y or z axis shows the connected x axis texture, on its own plane.
    const InputInfo<math::Rgba>& y =
        record.yConnected || !record.xConnected ? record.yAxis : record.xAxis;
    const InputInfo<math::Rgba>& z =
        record.zConnected || !record.xConnected ? record.zAxis : record.xAxis;
    math::Vec2f sets[EvalCtx::kScratchUVCount];
    const math::Vec2f* callerSets = ctx.uvs();
    ctx.setUVs(sets);
    const math::Rgba colours[3] = {
        readAxisOnPlane(record.xAxis, ctx, sets, coords.xPair),
        readAxisOnPlane(y, ctx, sets, coords.yPair),
        readAxisOnPlane(z, ctx, sets, coords.zPair),
    };
    ctx.setUVs(callerSets);
    const math::Rgba& dominant = colours[axis >= 0 && axis < 3 ? axis : 2];
    const double b = record.blend.current(&ctx);
    const auto mix = [&](double dominantPart, double x, double y, double z) {
        return (1 - b) * dominantPart + b * (weights.x * x + weights.y * y + weights.z * z);
    };
    const math::Rgba(&c)[3] = colours;
    return math::Rgba(
        mix(dominant.r, c[0].r, c[1].r, c[2].r), mix(dominant.g, c[0].g, c[1].g, c[2].g),
        mix(dominant.b, c[0].b, c[1].b, c[2].b), mix(dominant.a, c[0].a, c[1].a, c[2].a));
}

}  // namespace

bool prepareState(TriplanarInfo& record, const interfaces::INode&) {
    record.parseModes();
    record.xConnected = axisConnected(record.xAxis);
    record.yConnected = axisConnected(record.yAxis);
    record.zConnected = axisConnected(record.zAxis);
    return true;
}

// Per shading sample: no allocation, lock or log.
bool evaluate(const TriplanarInfo& record, EvalCtx& ctx, const OutputInfo* output, void* out) {
    if (!output) return false;
    const bool vector = output == &record.outVector || output == &record.outVectorInv;
    const int standard = textureOutputIndex(record, output);
    if (!vector && standard < 0) return false;
    const math::Rgba colour = triplanarColour(record, ctx);
    if (output == &record.outVector) return answer(out, math::Vec3(colour.r, colour.g, colour.b));
    if (output == &record.outVectorInv)
        return answer(out, math::Vec3(1 - colour.r, 1 - colour.g, 1 - colour.b));
    writeTextureOutput(standard, colour, out);
    return true;
}

}  // namespace qm::vessa_sdk::nodes

VESSA_NODE_ENTRY_POINTS(triplanar, qm::vessa_sdk::nodes::TriplanarInfo)
