#pragma once

#include <cmath>

#include "corelib/math_types.h"
#include "nodes/framework/file_texture_records.h"
#include "nodes/framework/input_info.h"
#include "nodes/framework/texture_outputs.h"
#include "nodes/textures/file_texture_node.h"
#include "sdk/api/interfaces/i_input.h"

// What the bump, normal and displacement maps share.
namespace qm::vessa_sdk::nodes::detail {

// Texels, heights and slopes smaller than this count as zero.
constexpr double kNegligible = 1e-12;

template <class T>
bool isConnected(const InputInfo<T>& binding) {
    return binding.input && binding.input->connected();
}

inline bool isZeroTexel(const math::Vec3& t) {
    return std::fabs(t.x) < kNegligible && std::fabs(t.y) < kNegligible &&
           std::fabs(t.z) < kNegligible;
}

inline double lengthOf(const math::Vec3& v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// The outputs other than its own of a map over a vector texel: a colour texture (x, y, z, 1) of
// the connected vector, or else the file texture's outputs.
template <class Record>
bool answerVectorMapOutput(const Record& record, EvalCtx& ctx, const OutputInfo* output,
                           void* out) {
    if (!record.mapConnected)
        return evaluate(static_cast<const FileTextureInfo&>(record), ctx, output, out);
    return answerTextureOutput(record, output, out, [&] {
        const math::Vec3 v = record.map.current(&ctx);
        return math::Rgba(v.x, v.y, v.z, 1.0);
    });
}

}  // namespace qm::vessa_sdk::nodes::detail
