/*
 * Takes the shading point's local position through two steps, the space chosen by the record's
 * code and then the node's xform, and keeps no state between calls.
 */
#include "nodes/textures/pattern_point.h"

#include "nodes/xform_math.h"

namespace qm::vessa_sdk::nodes {

namespace {

// The space codes of the definitions' list: "object", "uniform", "world".
enum SpaceCode : int32 { kObjectSpace = 0, kUniformSpace = 1, kWorldSpace = 2 };

math::Vec3 inSpace(int32 spaceCode, const math::Vec3& p, const math::Mat4& m) {
    switch (spaceCode) {
        // Points are row vectors here, so the translation sits in m[12] to m[14].
        case kWorldSpace:
            return math::Vec3(p.x * m.m[0] + p.y * m.m[4] + p.z * m.m[8] + m.m[12],
                              p.x * m.m[1] + p.y * m.m[5] + p.z * m.m[9] + m.m[13],
                              p.x * m.m[2] + p.y * m.m[6] + p.z * m.m[10] + m.m[14]);
        // Only per-axis factors apply, with no translation: s = (2, 1, 1) takes (1, 3, 0) to (2,
        // 3, 0).
        case kUniformSpace: {
            const math::Vec3 s = math::Mat4::scale(m);
            return math::Vec3(p.x * s.x, p.y * s.y, p.z * s.z);
        }
        // Any unlisted code also counts as object space.
        default:
            return p;
    }
}

}  // namespace

math::Vec3 patternPoint(const Texture3dInfo& record, EvalCtx& ctx) {
    const math::Pos3 local = ctx.localPosition();
    const math::Vec3 p =
        inSpace(record.spaceCode, math::Vec3(local.x, local.y, local.z), ctx.transform());
    const math::Xformd mapping =
        record.xform.constant ? record.mapping : math::toXform(record.xform.current(&ctx));
    // Only the scale is inverted, 2 becoming 0.5; translation and rotation pass unchanged.
    const math::Vec3 inverseScale(1.0 / mapping.scale.x, 1.0 / mapping.scale.y,
                                  1.0 / mapping.scale.z);
    return math::apply(math::Xformd(mapping.translation, mapping.rotation, inverseScale), p);
}

}  // namespace qm::vessa_sdk::nodes
