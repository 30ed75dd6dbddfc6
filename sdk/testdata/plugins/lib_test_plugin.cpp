// A node library for the tests of loading, binding and evaluation: a definition text, libInit
// and libFree steered by the test, and node types that each show one case of binding.
#include <stdexcept>

#include "corelib/export.h"
#include "sdk/api/interfaces/i_attr.h"
#include "sdk/api/interfaces/i_input.h"
#include "sdk/api/interfaces/i_node.h"
#include "sdk/testdata/plugins/plugin_state.h"
#include "sdk/values/eval_ctx.h"

using qm::vessa_sdk::EvalCtx;
using qm::vessa_sdk::interfaces::IAttr;
using qm::vessa_sdk::interfaces::IInput;
using qm::vessa_sdk::interfaces::INode;
using qm::vessa_sdk::interfaces::ModifyFlags;
using qm::vessa_sdk::testing::PluginState;

namespace {

PluginState g_state;

struct ValueRecord {
    double value;
};

bool initRecord(void** data) {
    ++g_state.initCalls;
    if (!*data) *data = new ValueRecord{g_state.nextValue};
    return true;
}

bool freeRecord(void** data) {
    ++g_state.freeCalls;
    delete static_cast<ValueRecord*>(*data);
    *data = nullptr;
    return true;
}

}  // namespace

QM_C_API PluginState* tstPluginState() {
    return &g_state;
}

QM_C_API const char* vnfText() {
    return R"(  // comments are allowed
        {"libInfo": {"name": " Test nodes ", "author": 7, "prefix": "tst",
                     "version": "1.0", "sdkVersion": "1.0"}}
    )";
}

QM_C_API int libInit() {
    ++g_state.libInitCalls;
    if (g_state.libInitThrows) throw std::runtime_error("libInit");
    return g_state.libInitResult;
}

QM_C_API int libFree() {
    ++g_state.libFreeCalls;
    return 0;
}

// tstValue: a record holding one number, answered for every output.
QM_C_API bool tstValueInit(const INode*, void** data) {
    return initRecord(data);
}
QM_C_API bool tstValuePrep(const INode*, void*) {
    ++g_state.prepCalls;
    return true;
}
QM_C_API bool tstValueEval(EvalCtx* ctx, void* out) {
    g_state.seenUVs = ctx->uvs();
    const auto* record = static_cast<const ValueRecord*>(ctx->data());
    if (!record || record->value < 0.0) return false;
    *static_cast<double*>(out) = record->value;
    return true;
}
QM_C_API bool tstValueFree(const INode*, void** data) {
    return freeRecord(data);
}

// tstHalf: Init, Prep and Eval without a Free.
QM_C_API bool tstHalfInit(const INode*, void** data) {
    return initRecord(data);
}
QM_C_API bool tstHalfPrep(const INode*, void*) {
    return true;
}
QM_C_API bool tstHalfEval(EvalCtx*, void*) {
    return true;
}

// tstBase and tstChild: the base has the Init/Free pair and a Changed, the child its own Changed,
// which changes the input twice more.
QM_C_API bool tstBaseInit(const INode*, void** data) {
    return initRecord(data);
}
QM_C_API bool tstBasePrep(const INode*, void*) {
    ++g_state.prepCalls;
    return true;
}
QM_C_API bool tstBaseFree(const INode*, void** data) {
    return freeRecord(data);
}
QM_C_API void tstBaseChanged(const IInput*) {
    g_state.lastChanged = 1;
    ++g_state.changedCalls;
}
QM_C_API void tstChildChanged(const IInput* changed) {
    g_state.lastChanged = 2;
    ++g_state.changedCalls;
    auto* input = const_cast<IInput*>(changed);
    double value = 0.0;
    input->asReal(value, false, nullptr);
    input->setReal(value + 1.0);
    input->setReal(value + 2.0);
}

// tstLeaky: a Free that releases the record but leaves the node's field set.
QM_C_API bool tstLeakyInit(const INode*, void** data) {
    return initRecord(data);
}
QM_C_API bool tstLeakyFree(const INode*, void** data) {
    ++g_state.freeCalls;
    delete static_cast<ValueRecord*>(*data);
    return true;
}

// tstModifier: only Modify.
QM_C_API bool tstModifierModify(const INode*, ModifyFlags*, const INode*) {
    return true;
}

// tstTexture (based on "texture3d"): answers its image outputs outRes and outAspect.
QM_C_API bool tstTextureInit(const INode*, void** data) {
    return initRecord(data);
}
QM_C_API bool tstTexturePrep(const INode*, void*) {
    ++g_state.prepCalls;
    return g_state.nextValue >= 0.0;
}
QM_C_API bool tstTextureEval(EvalCtx* ctx, void* out) {
    const qm::math::Vec2f* uvs = ctx->uvs();
    g_state.seenUVs = uvs;
    g_state.seenUVCount = ctx->numUVs();
    for (int i = 0; uvs && i < g_state.seenUVCount && i < 16; ++i) g_state.seenSets[i] = uvs[i];
    if (g_state.imageFails) return false;
    const auto* attr = dynamic_cast<const IAttr*>(ctx->output());
    if (attr && attr->type() == qm::vessa_sdk::AttrType_Vec2) {
        *static_cast<qm::math::Vec2*>(out) = g_state.resolution;
    } else {
        *static_cast<double*>(out) = g_state.aspect;
    }
    return true;
}
QM_C_API bool tstTextureFree(const INode*, void** data) {
    return freeRecord(data);
}
