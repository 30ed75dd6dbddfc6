// The arithmetic, comparison, conversion, random, decimal-time and shading-point nodes. Names
// and connection states are turned into small codes in Prep, so Eval only dispatches on them.
#include <algorithm>

#include "corelib/pcg_rng.h"
#include "nodes/framework/record_entry_points.h"
#include "nodes/framework/utility_records.h"
#include "nodes/maths/maths_ops.h"

namespace qm::vessa_sdk::nodes {

namespace {

// The code one past a list's last name: no operation.
int32 noOperation(std::span<const char* const> names) {
    // The codes of a list of five names run from 0 to 4, so this gives 5, which matches none of
    // them.
    return static_cast<int32>(names.size());
}

}  // namespace

// ---- scalarOp, vectorOp, compare ----

void initState(ScalarOpInfo& record) {
    // prepareState falls back on the code already in the record, so there must be one before the
    // first Prep. Until a name is found, evaluate gives false.
    record.code = noOperation(kScalarOperations);
}
bool prepareState(ScalarOpInfo& record, const interfaces::INode&) {
    // The present code is passed as the fallback: after a Prep with "subtract", a Prep with
    // "modulo" keeps subtracting.
    record.code =
        findNameIgnoringCase(record.mode.current(nullptr), kScalarOperations, record.code);
    // An unknown name does not fail the Prep; it shows up in evaluate, and only if no earlier Prep
    // found an operation.
    return true;
}
bool evaluate(const ScalarOpInfo& record, EvalCtx& ctx, const OutputInfo* output, void* out) {
    if (output != &record.outValue) return false;
    double result = 0.0;
    // The operation gives false for a code it does not know, and && then keeps the unset result
    // from being written to out.
    return scalarOperation(record.code, record.first.current(&ctx), record.second.current(&ctx),
                           result) &&
           answer(out, result);
}

void initState(VectorOpInfo& record) {
    record.operationCode = noOperation(kVectorOperations);
}
bool prepareState(VectorOpInfo& record, const interfaces::INode&) {
    // Unlike scalarOp, the name must match exactly: "Subtract" is not found here, while scalarOp
    // takes " Subtract ".
    record.operationCode =
        findNameExactly(record.operation.current(nullptr), kVectorOperations, record.operationCode);
    return true;
}
bool evaluate(const VectorOpInfo& record, EvalCtx& ctx, const OutputInfo* output, void* out) {
    if (output != &record.outVec3) return false;
    math::Vec3 result;
    return vectorOperation(record.operationCode, record.valueA.current(&ctx),
                           record.valueB.current(&ctx), result) &&
           answer(out, result);
}

void initState(CompareInfo& record) {
    record.code = noOperation(kRelations);
}
bool prepareState(CompareInfo& record, const interfaces::INode&) {
    // As in scalarOp, an unknown relation leaves the last one found in force.
    record.code = findNameIgnoringCase(record.mode.current(nullptr), kRelations, record.code);
    return true;
}
bool evaluate(const CompareInfo& record, EvalCtx& ctx, const OutputInfo* output, void* out) {
    if (output != &record.outValue) return false;
    double result = 0.0;
    // A relation that holds gives 1, one that does not gives 0; an unknown code gives no value at
    // all.
    return compareRelation(record.code, record.first.current(&ctx), record.second.current(&ctx),
                           result) &&
           answer(out, result);
}

// ---- scalarToVector, vectorToScalar ----

void initState(ScalarToVectorInfo& record) {
    record.allConnected = false;
}
bool prepareState(ScalarToVectorInfo& record, const interfaces::INode&) {
    // The connection is sampled here, so connecting or disconnecting all takes effect at the next
    // Prep.
    record.allConnected = record.all.input->connected();
    return true;
}
bool evaluate(const ScalarToVectorInfo& record, EvalCtx& ctx, const OutputInfo* output, void* out) {
    math::Vec4 v;
    // The connection decides, not the value: an unconnected all of 5 beside x, y, z, w of 1, 2, 3,
    // 4 gives 1, 2, 3, 4. When connected, it overrides even connected components.
    if (record.allConnected) {
        const double all = record.all.current(&ctx);
        v = math::Vec4(all, all, all, all);
    } else {
        v = math::Vec4(record.x.current(&ctx), record.y.current(&ctx), record.z.current(&ctx),
                       record.w.current(&ctx));
    }
    // The output's address tells which type out must hold, so each branch answers with exactly
    // that type; the narrower ones drop the trailing components.
    if (output == &record.outVec2) return answer(out, math::Vec2(v.x, v.y));
    if (output == &record.outVec3) return answer(out, math::Vec3(v.x, v.y, v.z));
    if (output == &record.outVec4) return answer(out, v);
    return false;
}

// The widest connected input wins; vec4's own value when none is connected.
bool prepareState(VectorToScalarInfo& record, const interfaces::INode&) {
    // Later tests overwrite earlier ones, so their order carries the rule: with vec2 and vec3 both
    // connected, 0 is replaced by 1.
    record.source = 2;
    if (record.vec2.input->connected()) record.source = 0;
    if (record.vec3.input->connected()) record.source = 1;
    if (record.vec4.input->connected()) record.source = 2;
    return true;
}
bool evaluate(const VectorToScalarInfo& record, EvalCtx& ctx, const OutputInfo* output, void* out) {
    if (!output) return false;
    // Components the source lacks stay 0, so outZ and outW of a vec2 give 0.
    double c[4] = {0.0, 0.0, 0.0, 0.0};
    // The number of components that count for the average, minimum and maximum. Without it, a vec2
    // of 1 and 3 would have the minimum 0 instead of 1.
    int width = 4;
    if (record.source == 0) {
        const math::Vec2 v = record.vec2.current(&ctx);
        c[0] = v.x, c[1] = v.y, width = 2;
    } else if (record.source == 1) {
        const math::Vec3 v = record.vec3.current(&ctx);
        c[0] = v.x, c[1] = v.y, c[2] = v.z, width = 3;
    } else {
        const math::Vec4 v = record.vec4.current(&ctx);
        c[0] = v.x, c[1] = v.y, c[2] = v.z, c[3] = v.w;
    }
    const OutputInfo* components[] = {&record.outX, &record.outY, &record.outZ, &record.outW};
    for (int i = 0; i < 4; ++i) {
        if (output == components[i]) return answer(out, c[i]);
    }
    if (output == &record.outAverage) {
        if (width == 2) return answer(out, (c[0] + c[1]) * 0.5);
        // For 1, 3 and 8 this gives 4. The grouping of the additions affects rounding, so
        // reordering them can change the last bit.
        if (width == 3) return answer(out, (c[0] + (c[1] + c[2])) * 0.3333333333333333);
        return answer(out, (c[1] + c[0] + c[2] + c[3]) * 0.25);
    }
    if (output == &record.outMin) return answer(out, *std::min_element(c, c + width));
    if (output == &record.outMax) return answer(out, *std::max_element(c, c + width));
    return false;
}

// ---- randomNumber ----

bool prepareState(RandomNumberInfo& record, const interfaces::INode&) {
    // Each Prep restarts the sequence at the seed. A negative seed is clamped to 0 before the
    // unsigned conversion; evaluate does not use the counter in that case.
    record.drawCount.exchange(
        static_cast<uint64>(std::max<int64>(record.seed.current(nullptr), 0)));
    return true;
}
// A non-negative seed draws seed, seed + 1, ... since the last Prep, one per evaluation and each
// once, whichever thread asks; -1 draws once per shaded instance.
bool evaluate(const RandomNumberInfo& record, EvalCtx& ctx, const OutputInfo* output, void* out) {
    // Only the sign of this value matters here: the sequence itself starts from the seed that the
    // last Prep stored.
    const int64 seed = record.seed.current(&ctx);
    const double mean = record.mean.current(&ctx);
    const double deviation = record.deviation.current(&ctx);
    // fetch_add returns the value before the increment, so the first draw uses the seed itself and
    // two threads cannot get the same number. The hash branch leaves the counter alone.
    const uint64 stream = seed < 0 ? ctx.hash() : record.drawCount.fetch_add(1);
    const double r = PcgRng(stream).uniformDouble();
    // Spreads r from mean - deviation to mean + deviation: with mean 2 and deviation 3, an r of
    // 0.5 gives 2.
    return output == &record.outValue && answer(out, uniformAround(r, mean, deviation));
}

// ---- decimalTime ----

void initState(DecimalTimeInfo& record) {
    // The outputs read 0 until the first Prep.
    record.hour = record.minute = record.second = 0;
}
// Sampled once per Prep: the outputs do not follow per-evaluation changes of a connected time.
bool prepareState(DecimalTimeInfo& record, const interfaces::INode&) {
    // A time of 12.5 splits into 12, 30 and 0.
    const DecimalTime split = splitDecimalTime(record.time.current(nullptr));
    record.hour = split.hour;
    record.minute = split.minute;
    record.second = split.second;
    return true;
}
bool evaluate(const DecimalTimeInfo& record, EvalCtx&, const OutputInfo* output, void* out) {
    if (output == &record.outHour) return answer(out, record.hour);
    if (output == &record.outMinute) return answer(out, record.minute);
    if (output == &record.outSecond) return answer(out, record.second);
    return false;
}

// ---- impactInfo ----

// Any other output gives false with nothing written: an ad hoc output of a smaller type must not
// be overrun.
bool evaluate(const ImpactInfoInfo& record, EvalCtx& ctx, const OutputInfo* output, void* out) {
    // Everything this node answers comes from the evaluation context, so it needs no Prep state.
    if (output == &record.tangentFrame) return answer(out, ctx.tangentFrame());
    if (output == &record.bboxMin) {
        const math::Aabb box = ctx.bbox();
        return answer(out, math::Pos3(box.min.x, box.min.y, box.min.z));
    }
    if (output == &record.bboxMax) {
        const math::Aabb box = ctx.bbox();
        return answer(out, math::Pos3(box.max.x, box.max.y, box.max.z));
    }
    return false;
}

}  // namespace qm::vessa_sdk::nodes

// These lines stand outside the namespace, hence the qualified record names. The first argument is
// the type name as scenes write it.
VESSA_NODE_ENTRY_POINTS(scalarOp, qm::vessa_sdk::nodes::ScalarOpInfo)
VESSA_NODE_ENTRY_POINTS(vectorOp, qm::vessa_sdk::nodes::VectorOpInfo)
VESSA_NODE_ENTRY_POINTS(compare, qm::vessa_sdk::nodes::CompareInfo)
VESSA_NODE_ENTRY_POINTS(scalarToVector, qm::vessa_sdk::nodes::ScalarToVectorInfo)
VESSA_NODE_ENTRY_POINTS(vectorToScalar, qm::vessa_sdk::nodes::VectorToScalarInfo)
VESSA_NODE_ENTRY_POINTS(randomNumber, qm::vessa_sdk::nodes::RandomNumberInfo)
VESSA_NODE_ENTRY_POINTS(decimalTime, qm::vessa_sdk::nodes::DecimalTimeInfo)
VESSA_NODE_ENTRY_POINTS(impactInfo, qm::vessa_sdk::nodes::ImpactInfoInfo)
