// The "randomColor" node: every instance its own colour, alpha included, drawn from a PCG32
// generator seeded with the instance hash the context carries. It is constant over an instance
// and the same in every run and on every machine. Its record is a plain TextureInfo, freed by the
// texture base's Free (randomColorFree is textureFree, see texture_base_nodes.cpp).
#include "corelib/pcg_rng.h"
#include "nodes/framework/record_entry_points.h"
#include "nodes/framework/texture_outputs.h"
#include "nodes/framework/texture_records.h"

namespace qm::vessa_sdk::nodes {

namespace {

math::Rgba instanceColour(uint64 hash) {
    PcgRng rng(hash);
    const double r = rng.uniformDouble();
    const double g = rng.uniformDouble();
    const double b = rng.uniformDouble();
    const double a = rng.uniformDouble();
    return math::Rgba(r, g, b, a);
}

// Per shading sample: the generator lives on the stack; no allocation, lock or log.
bool evaluateRandomColour(const TextureInfo& record, EvalCtx& ctx, const OutputInfo* output,
                          void* out) {
    return answerTextureOutput(record, output, out, [&] { return instanceColour(ctx.hash()); });
}

}  // namespace

}  // namespace qm::vessa_sdk::nodes

QM_C_API bool randomColorInit(const ::qm::vessa_sdk::interfaces::INode* node, void** slot) {
    return ::qm::vessa_sdk::nodes::initRecord<::qm::vessa_sdk::nodes::TextureInfo>(node, slot);
}
QM_C_API bool randomColorPrep(const ::qm::vessa_sdk::interfaces::INode* node, void* data) {
    return ::qm::vessa_sdk::nodes::prepRecord<::qm::vessa_sdk::nodes::TextureInfo>(node, data);
}
QM_C_API bool randomColorEval(::qm::vessa_sdk::EvalCtx* ctx, void* out) {
    return ::qm::vessa_sdk::nodes::evalRecord<::qm::vessa_sdk::nodes::TextureInfo>(
        ctx, out, ::qm::vessa_sdk::nodes::evaluateRandomColour);
}
