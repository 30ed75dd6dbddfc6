// The two texture bases, "texture" and "texture3d": evaluated themselves, their colour is the
// texture coordinate (u, v, 0, 1). Every texture binds and prepares its base part through the
// same steps; a projected texture's coordinate has been put in the context's UV sets by the node
// model before its Eval runs, so both bases evaluate alike.
#include "nodes/framework/record_entry_points.h"
#include "nodes/framework/texture_outputs.h"
#include "nodes/framework/texture_records.h"
#include "nodes/textures/texture3d_prepare.h"

namespace qm::vessa_sdk::nodes {

// Per shading sample: no allocation, lock or log.
bool evaluate(const TextureInfo& record, EvalCtx& ctx, const OutputInfo* output, void* out) {
    return answerTextureOutput(record, output, out, [&] {
        const math::Vec2 uv = record.uvCoord.current(&ctx);
        return math::Rgba(uv.x, uv.y, 0.0, 1.0);
    });
}

}  // namespace qm::vessa_sdk::nodes

VESSA_NODE_ENTRY_POINTS(texture, qm::vessa_sdk::nodes::TextureInfo)
VESSA_NODE_ENTRY_POINTS(texture3d, qm::vessa_sdk::nodes::Texture3dInfo)

// "randomColor" keeps a plain TextureInfo and frees it as the texture base does: one function
// under both names.
QM_C_API bool randomColorFree(const ::qm::vessa_sdk::interfaces::INode* node, void** slot)
    __attribute__((alias("textureFree")));
