#pragma once

#include "core/camera/camera.h"
#include "core/geometry/frame.h"
#include "core/world/instance.h"
#include "corelib/math_boxes.h"
#include "corelib/math_colors.h"
#include "sdk/api/input_handle.h"
#include "sdk/api/output_handle.h"
#include "sdk/api/path_handle.h"
#include "sdk/values/eval_ctx.h"

namespace qm::vessa {

// The evaluation context of render-side code: evaluating the bound input with this context lets
// every node upstream see the point it is evaluated at (transform, tangent frame, local position,
// UV channels, the object's hash) and the camera. It owns nothing: inputs, nodes and the camera
// belong to the scene, the UV array (16 channels) to the caller, and both outlive every
// evaluation. Filled per hit and per input, so nothing here allocates or locks.
class PathEvalCtx : public vessa_sdk::EvalCtx {
public:
    PathEvalCtx();
    // A copy reads its own camera context where the source read its own.
    PathEvalCtx(const PathEvalCtx& other);
    PathEvalCtx& operator=(const PathEvalCtx& other);
    // Normal-map preparation.
    PathEvalCtx(vessa_sdk::Input input, const math::Vec2f* uvs);
    // Emitters and materials of an instance.
    PathEvalCtx(const Instance& instance, vessa_sdk::Input input, const math::Vec2f* uvs,
                bool forScalar);
    // An output alone: no input is bound.
    explicit PathEvalCtx(vessa_sdk::Output output);
    // Displacement at the surface points of a path.
    PathEvalCtx(const vessa_sdk::Path& path, vessa_sdk::Input input, const math::Vec2f* uvs,
                const Frame& frame, const math::Aabbf& bounds);
    // Placement at a local position of a path.
    PathEvalCtx(const vessa_sdk::Path& path, vessa_sdk::Input input, const math::Vec2f* uvs,
                const math::Pos3f& localPosition, bool forScalar);
    PathEvalCtx(const vessa_sdk::Path& path, vessa_sdk::Input input, const math::Vec2f* uvs,
                bool forScalar);

    // Binds another input; an empty handle unbinds, so the next evaluation gives the default.
    void setInput(const vessa_sdk::Input& input) { EvalCtx::setInput(input.impl()); }
    // Points the camera context at this camera and fills it.
    void setCamera(const Camera& camera);
    // Refreshes the context at a ray hit; the bound input, flags and camera stay.
    void setHit(const Instance& instance, const math::Vec2f* uvs, const math::Pos3f& localPosition,
                const Frame& frame, const math::Aabbf& bounds);
    // Replaces the tangent frame only.
    void setHitPoint(const Frame& frame);
    // A copy of `prepared` moved to another point of the same surface; returns `out`.
    static PathEvalCtx& setSurfacePoint(const PathEvalCtx& prepared, PathEvalCtx& out,
                                        const math::Vec2f* uvs, const math::Pos3f& localPosition,
                                        const Frame& frame);
    static PathEvalCtx& setSurfacePosition(const PathEvalCtx& prepared, PathEvalCtx& out,
                                           const math::Vec2f* uvs,
                                           const math::Pos3f& localPosition);

    // The bound input evaluated through its connections in this context; the default without a
    // bound input.
    double evalReal();
    float evalFloat();
    // Clamped to [0, 1]; NaN gives 0.
    float evalReal01();
    math::Vec3f evalVec3();
    math::Rgbf evalRgb();

    const vessa_sdk::CamCtx& cameraContext() const { return m_camCtx; }

private:
    void adoptCamera(const PathEvalCtx& other);
    void bindPath(const vessa_sdk::Path& path, vessa_sdk::Input input, const math::Vec2f* uvs);
    void setFrame(const Frame& frame);
    void setUVArray(const math::Vec2f* uvs);

    vessa_sdk::CamCtx m_camCtx;
};

// The screen position of a world point as the camera sees it, each axis in [0, 1) on the raster;
// false and (0, 0) without a projection. A null camera or output: false, nothing written.
bool cameraScreenUv(const void* camera, const math::Pos3* world, math::Pos2* screen);

}  // namespace qm::vessa
