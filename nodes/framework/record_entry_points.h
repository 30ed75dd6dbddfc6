#pragma once

#include "corelib/export.h"
#include "nodes/framework/node_info.h"

// The four entry points of a node type built on a record, written once. A type supplies, for its
// record R, any of these overloads (found by argument-dependent lookup in the record's
// namespace):
//   void initState(R&)        after a successful Init binding: resets the state Init resets;
//   bool prepareState(R&, const INode&)
//                             after a successful Prep refresh: the type's own preparation;
//   bool evaluate(const R&, EvalCtx&, const OutputInfo* output, void* out)
//                             the value of `output` (null when the record binds none of them).
// A record with a `prepared` flag is evaluated only after a Prep that succeeded: Init and every
// Prep clear it, and only a Prep that got through every step sets it again, so that Eval never
// reads what a failed Init or Prep left half done.
namespace qm::vessa_sdk::nodes {

template <class Record>
void initState(Record&) {}
template <class Record>
bool prepareState(Record&, const interfaces::INode&) {
    return true;
}

template <class Record>
concept TracksPreparation = requires(Record& record) {
    record.prepared = true;
};

template <class Record>
void markPrepared(void* data, bool prepared) {
    if constexpr (TracksPreparation<Record>) {
        if (data) static_cast<Record*>(data)->prepared = prepared;
    }
}

template <class Record>
bool initRecord(const interfaces::INode* node, void** slot) {
    const bool bound = initNodeInfo<Record>(node, slot);
    if (node && slot) markPrepared<Record>(*slot, false);
    if (!bound) return false;
    initState(*static_cast<Record*>(*slot));
    return true;
}

template <class Record>
bool prepRecord(const interfaces::INode* node, void* data) {
    if (node) markPrepared<Record>(data, false);
    const bool prepared =
        getNodeInfo<Record>(node, data) && prepareState(*static_cast<Record*>(data), *node);
    if (prepared) markPrepared<Record>(data, true);
    return prepared;
}

// Per shading sample: no allocation, lock or log. `evaluation` takes the arguments of
// evaluate(); a type that shares its record with another gives its own.
template <class Record, class Evaluation>
bool evalRecord(EvalCtx* ctx, void* out, Evaluation&& evaluation) {
    const Record* record = nodes::evalRecord<Record>(ctx);
    if (!record || !out) return false;
    if constexpr (TracksPreparation<Record>) {
        if (!record->prepared) return false;
    }
    return evaluation(*record, *ctx, evaluatedOutput(*record, *ctx), out);
}

template <class Record>
bool evalRecord(EvalCtx* ctx, void* out) {
    return evalRecord<Record>(
        ctx, out,
        [](const Record& record, EvalCtx& context, const OutputInfo* output, void* storage) {
            return evaluate(record, context, output, storage);
        });
}

// Writes `value` to the evaluated output's storage.
template <class T>
bool answer(void* out, const T& value) {
    *static_cast<T*>(out) = value;
    return true;
}

}  // namespace qm::vessa_sdk::nodes

// Exports <type>Init, <type>Prep, <type>Eval and <type>Free of a node type on `Record`. Eval runs
// per shading sample: the output dispatch and the type's evaluate() are inlined into it, which
// spares two calls where a curve's view is the whole answer.
#define VESSA_NODE_ENTRY_POINTS(type, Record)                                                     \
    QM_C_API bool type##Init(const ::qm::vessa_sdk::interfaces::INode* node, void** slot) {       \
        return ::qm::vessa_sdk::nodes::initRecord<Record>(node, slot);                            \
    }                                                                                             \
    QM_C_API bool type##Prep(const ::qm::vessa_sdk::interfaces::INode* node, void* data) {        \
        return ::qm::vessa_sdk::nodes::prepRecord<Record>(node, data);                            \
    }                                                                                             \
    QM_C_API __attribute__((flatten)) bool type##Eval(::qm::vessa_sdk::EvalCtx* ctx, void* out) { \
        return ::qm::vessa_sdk::nodes::evalRecord<Record>(ctx, out);                              \
    }                                                                                             \
    QM_C_API bool type##Free(const ::qm::vessa_sdk::interfaces::INode* node, void** slot) {       \
        return ::qm::vessa_sdk::nodes::freeNodeInfo<Record>(node, slot);                          \
    }
