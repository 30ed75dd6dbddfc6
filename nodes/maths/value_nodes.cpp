// The value, text and path nodes: each hands on what its inputs hold, computed in Eval.
#include "corelib/path.h"
#include "nodes/framework/record_entry_points.h"
#include "nodes/framework/utility_records.h"
#include "nodes/maths/maths_ops.h"

namespace qm::vessa_sdk::nodes {

// An output is recognised by its address, so `output` has to point into this same record. For a
// value of 150 in the range 0 to 120, outValue gives 120, outPercent 1.25 and outString the text
// of the clamped 120; another output gives false.
bool evaluate(const NumberInfo& record, EvalCtx& ctx, const OutputInfo* output, void* out) {
    const double value = record.value.current(&ctx);
    if (output == &record.outValue)
        return answer(
            out, clampToNumberRange(value, record.min.current(&ctx), record.max.current(&ctx)));
    if (output == &record.outPercent)
        return answer(out,
                      fractionOfRange(value, record.min.current(&ctx), record.max.current(&ctx)));
    if (output == &record.outString)
        return answer(out, String::format(clampToNumberRange(value, record.min.current(&ctx),
                                                             record.max.current(&ctx))));
    return false;
}

// Here outValue is the unclamped fraction, 30 in the range 0 to 120 giving 0.25, while outString
// formats the input value as it stands, neither clamped nor turned into a fraction.
bool evaluate(const PercentInfo& record, EvalCtx& ctx, const OutputInfo* output, void* out) {
    const double value = record.value.current(&ctx);
    if (output == &record.outValue)
        return answer(out,
                      fractionOfRange(value, record.min.current(&ctx), record.max.current(&ctx)));
    if (output == &record.outString) return answer(out, String::format(value));
    return false;
}

template <BindingText inputName, BindingText outputName>
bool evaluate(const TextRecord<inputName, outputName>& record, EvalCtx& ctx,
              const OutputInfo* output, void* out) {
    // The && reads the input only once the output has matched; otherwise `out` is left untouched
    // and the answer is false.
    return output == &record.outValue && answer(out, record.value.current(&ctx));
}

bool evaluate(const PathInfo& record, EvalCtx& ctx, const OutputInfo* output, void* out) {
    return evaluatePath(record, ctx, output, out);
}

}  // namespace qm::vessa_sdk::nodes

VESSA_NODE_ENTRY_POINTS(number, qm::vessa_sdk::nodes::NumberInfo)
VESSA_NODE_ENTRY_POINTS(percent, qm::vessa_sdk::nodes::PercentInfo)
VESSA_NODE_ENTRY_POINTS(string, qm::vessa_sdk::nodes::StringInfo)
VESSA_NODE_ENTRY_POINTS(dir, qm::vessa_sdk::nodes::DirInfo)
VESSA_NODE_ENTRY_POINTS(path, qm::vessa_sdk::nodes::PathInfo)
