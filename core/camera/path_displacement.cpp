#include "core/camera/path_displacement.h"

#include <algorithm>

#include "core/camera/path_eval_ctx.h"

namespace qm::vessa {
namespace {

// One evaluation context prepared for the path, moved to each point in a working copy.
class PathDisplacement : public DisplacementField {
public:
    PathDisplacement(const vessa_sdk::Path& path, const vessa_sdk::Input& input,
                     const math::Aabbf& bounds)
        : m_prepared(path, input, m_uvs, Frame{}, bounds) {}

    float3 at(const float2* uvs, const float3& position, const Frame& frame) override {
        std::copy_n(uvs, 16, m_uvs);
        return PathEvalCtx::setSurfacePoint(m_prepared, m_point, m_uvs,
                                            math::Pos3f(position.x, position.y, position.z), frame)
            .evalVec3();
    }

private:
    math::Vec2f m_uvs[16] = {};  // the contexts point at this array
    PathEvalCtx m_prepared;
    PathEvalCtx m_point;
};

}  // namespace

std::unique_ptr<DisplacementField> makePathDisplacement(const vessa_sdk::Path& path,
                                                        const vessa_sdk::Input& input,
                                                        const math::Aabbf& bounds) {
    return std::make_unique<PathDisplacement>(path, input, bounds);
}

}  // namespace qm::vessa
