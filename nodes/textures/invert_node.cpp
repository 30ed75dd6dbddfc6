// The "invert" node: 1 minus a scalar or a vector. It can invert in a chosen colour space, so that
// inverting a colour matches what a user sees in that space: the linear value goes into the
// space, is inverted there and comes back.
#include "nodes/framework/colour_records.h"
#include "nodes/framework/record_entry_points.h"
#include "nodes/textures/colour_space_pixels.h"

namespace qm::vessa_sdk::nodes {

namespace {

math::Vec3d invertedInSpace(const InvertInfo& record, math::Vec3d c) {
    convertPixel(record.fromLinear.get(), c);
    c = math::Vec3d(1.0 - c.x, 1.0 - c.y, 1.0 - c.z);
    convertPixel(record.toLinear.get(), c);
    return c;
}

// The scalar's input: the scalar when connected, else the mean of a connected vector, else the
// scalar as stored.
double scalarIn(const InvertInfo& record, EvalCtx& ctx) {
    if (record.scalarConnected) return record.scalar.current(&ctx);
    if (!record.vectorConnected) return record.scalar.value;
    const math::Vec4 v = record.vector.current(&ctx);
    return (v.x + v.y + v.z + v.w) * 0.25;
}

// The vector's input: the vector when connected, else a connected scalar in every component,
// else the vector as stored.
math::Vec4 vectorIn(const InvertInfo& record, EvalCtx& ctx) {
    if (record.vectorConnected) return record.vector.current(&ctx);
    if (!record.scalarConnected) return record.vector.value;
    const double s = record.scalar.current(&ctx);
    return math::Vec4(s, s, s, s);
}

}  // namespace

void initState(InvertInfo& record) {
    record.scalarConnected = record.vectorConnected = false;
    record.toLinear = record.fromLinear = nullptr;
}

bool prepareState(InvertInfo& record, const interfaces::INode&) {
    record.scalarConnected = record.scalar.input->connected();
    record.vectorConnected = record.vector.input->connected();
    String space = record.colorSpace.value;
    if (!record.colorSpace.constant) {
        String evaluated;
        if (record.colorSpace.input->asString(evaluated, true, nullptr)) space = evaluated;
    }
    processorsForSpace(space, record.toLinear, record.fromLinear);
    return true;
}

// Per shading sample: no allocation, lock or log.
bool evaluate(const InvertInfo& record, EvalCtx& ctx, const OutputInfo* output, void* out) {
    if (!output) return false;
    if (output == &record.outScalar) {
        const double x = scalarIn(record, ctx);
        return answer(out, invertedInSpace(record, math::Vec3d(x, x, x)).x);
    }
    const bool vec2 = output == &record.outVec2;
    const bool vec3 = output == &record.outVec3;
    if (!vec2 && !vec3 && output != &record.outVec4) return false;
    const math::Vec4 v = vectorIn(record, ctx);
    const math::Vec3d c = invertedInSpace(record, math::Vec3d(v.x, v.y, v.z));
    if (vec2) return answer(out, math::Vec2(c.x, c.y));
    if (vec3) return answer(out, math::Vec3(c.x, c.y, c.z));
    return answer(out, math::Vec4(c.x, c.y, c.z, v.w));
}

}  // namespace qm::vessa_sdk::nodes

VESSA_NODE_ENTRY_POINTS(invert, qm::vessa_sdk::nodes::InvertInfo)
