// The entry points of the tests' source type, exported so that the node model finds them by name
// in the test program as it finds a node library's.
#include "corelib/export.h"
#include "nodes/testing/record_test_support.h"

namespace {

using qm::vessa_sdk::EvalCtx;
using qm::vessa_sdk::interfaces::INode;
using qm::vessa_sdk::nodes::evalRecord;
using qm::vessa_sdk::nodes::evaluatedOutput;
using qm::vessa_sdk::testing::SourceInfo;

}  // namespace

QM_C_API bool fwSourceInit(const INode* node, void** slot) {
    return qm::vessa_sdk::nodes::initNodeInfo<SourceInfo>(node, slot);
}

QM_C_API bool fwSourcePrep(const INode* node, void* data) {
    return qm::vessa_sdk::nodes::getNodeInfo<SourceInfo>(node, data);
}

QM_C_API bool fwSourceEval(EvalCtx* ctx, void* out) {
    const SourceInfo* record = evalRecord<SourceInfo>(ctx);
    if (!record || !out || record->fails || evaluatedOutput(*record, *ctx) != &record->out)
        return false;
    *static_cast<double*>(out) = record->value.current(ctx);
    return true;
}

QM_C_API bool fwSourceFree(const INode* node, void** slot) {
    return qm::vessa_sdk::nodes::freeNodeInfo<SourceInfo>(node, slot);
}
