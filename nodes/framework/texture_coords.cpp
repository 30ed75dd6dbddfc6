#include "nodes/framework/texture_coords.h"

#include <algorithm>
#include <cmath>

#include "nodes/xform_math.h"

namespace qm::vessa_sdk::impl {

namespace {

enum Projection : int32 {
    kSurface = 0,
    kCubic = 1,
    kPlanar = 2,
    kSpherical = 3,
    kCylindrical = 4,
    kScreen = 5,
    kScreenFit = 6
};
enum Space : int32 { kObject = 0, kUniform = 1, kWorld = 2 };

// A quarter turn about z: (x, y, z) -> (y, -x, z), which puts the seam of the spherical and
// cylindrical projections on -y.
constexpr double kHalfSqrt2 = 0.7071067811865476;
constexpr math::Quatd kQuarterTurn(0.0, 0.0, -kHalfSqrt2, kHalfSqrt2);
constexpr double kInverseTwoPi = 0.15915494309189535;
constexpr double kInversePi = 0.3183098861837907;

// Below this a scale component is taken for this magnitude, keeping its sign.
constexpr double kSmallestScale = 1e-6;

double dot(const math::Vec3d& a, const math::Vec3d& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// The point p as a row vector through the 4 x 4 transform: p.x row 0 + p.y row 1 + p.z row 2 +
// row 3.
math::Vec3d throughTransform(const math::Pos3& p, const math::Mat4& t) {
    const double* m = t.m;
    return math::Vec3d(p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12],
                       p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13],
                       p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14]);
}

// The mapping transform of the xform binding (decomposed by the last Prep while the binding is
// constant), its scale replaced by one over the floored magnitude (the screen projections drop
// the sign) or by one over the floored scale.
math::Xformd mapping(EvalCtx* ctx, const nodes::Texture3dPlacement& placement, bool dropSign) {
    const nodes::InputInfo<math::Mat4>& binding = placement.xform;
    math::Xformd xform = binding.constant || !binding.input ? placement.mapping
                                                            : math::toXform(binding.current(ctx));
    double* s[] = {&xform.scale.x, &xform.scale.y, &xform.scale.z};
    for (double* component : s) {
        const double floored = std::max(std::fabs(*component), kSmallestScale);
        *component = 1.0 / (dropSign ? floored : std::copysign(floored, *component));
    }
    return xform;
}

math::Vec2d firstUV(const EvalCtx& ctx) {
    const math::Vec2f* uvs = ctx.uvs();
    return uvs ? math::Vec2d(uvs[0].x, uvs[0].y) : math::Vec2d();
}

// The width of the camera's sensor over its height, over the texture's aspect; 1 for a sensor
// without height (the default camera context has none).
double screenRatio(const CamCtx& camera, double aspect) {
    const float width = camera.sensorSize.x;
    const float height = camera.sensorSize.y;
    double r = height != 0.0f ? double(width / height) : 1.0;
    if (std::fabs(aspect) >= 1e-12) r /= aspect;
    return r;
}

void screenCoords(TextureCoords& coords, EvalCtx* ctx, const nodes::Texture3dPlacement& placement) {
    coords.N = math::Vec3d();
    coords.weights = math::Vec3d(0.0, 0.0, 1.0);
    math::Pos2 uv;
    const math::Vec3d world = throughTransform(ctx->localPosition(), ctx->transform());
    if (!ctx->camCtx()->getScreenUV(math::Pos3(world.x, world.y, world.z), &uv)) {
        const math::Vec2d first = firstUV(*ctx);
        uv = math::Pos2(first.x, first.y);
    }
    if (placement.projectionCode == kScreenFit) {
        const double r = screenRatio(*ctx->camCtx(), placement.aspect);
        if (r > 1.0) uv.x = uv.x * r - (r - 1.0) * 0.5;
        if (r < 1.0) uv.y = uv.y / r - (1.0 / r - 1.0) * 0.5;
    }
    const math::Vec3d l =
        math::apply(mapping(ctx, placement, true), math::Vec3d(uv.x - 0.5, uv.y - 0.5, 0.0));
    coords.finalPair = math::Vec2d(l.x + 0.5, l.y + 0.5);
}

// The normal through the transform, its weights and its dominant axis; a zero normal weighs the
// z plane alone.
void normalAndWeights(TextureCoords& coords, const math::Vec3d& n, const math::Mat4& t) {
    const double* m = t.m;
    coords.N =
        math::Vec3d(dot(math::Vec3d(m[0], m[1], m[2]), n), dot(math::Vec3d(m[4], m[5], m[6]), n),
                    dot(math::Vec3d(m[8], m[9], m[10]), n));
    const double length = std::sqrt(dot(coords.N, coords.N));
    if (!(length > 0.0) || !std::isfinite(length)) {
        coords.weights = math::Vec3d(0.0, 0.0, 1.0);
        coords.axis = 2;
        return;
    }
    const math::Vec3d& w = coords.weights =
        math::Vec3d(std::fabs(coords.N.x / length), std::fabs(coords.N.y / length),
                    std::fabs(coords.N.z / length));
    coords.axis = w.x > w.y && w.x > w.z ? 0 : w.x <= w.y && w.y > w.z ? 1 : 2;
}

math::Vec3d projectedPoint(const EvalCtx& ctx, int32 projection, int32 space) {
    const math::Pos3 p = ctx.localPosition();
    if (projection == kSurface) return math::Vec3d(p.x, p.y, p.z);
    if (space == kWorld) return throughTransform(p, ctx.transform());
    if (space == kUniform) {
        const math::Vec3d s = math::scale(ctx.transform());
        return math::Vec3d(p.x * s.x, p.y * s.y, p.z * s.z);
    }
    return math::Vec3d(p.x, p.y, p.z);
}

// The direction of the mapped point turned a quarter about z, whose angles are the spherical and
// cylindrical coordinates; the texture's centre itself has no direction and reads (0.5, 0.5).
math::Vec3d turnedDirection(const math::Vec3d& l) {
    const double length = std::sqrt(dot(l, l));
    if (!(length > 0.0)) return math::Vec3d();
    return math::rotate(kQuarterTurn, math::Vec3d(l.x / length, l.y / length, l.z / length));
}

void cubicWorld(TextureCoords& c, const math::Vec3d& n, double o, double p, double q, double r,
                double z) {
    c.xPair = std::fabs(n.x) >= std::fabs(n.z) ? math::Vec2d(n.x >= 0 ? q : p, z)
                                               : math::Vec2d(o, n.z >= 0 ? p : q);
    c.yPair = math::Vec2d(n.y >= 0 ? r : o, z);
    c.zPair = math::Vec2d(o, n.z >= 0 ? p : q);
    c.finalPair = std::fabs(n.x) >= std::fabs(n.y)   ? c.xPair
                  : std::fabs(n.y) >= std::fabs(n.z) ? c.yPair
                                                     : c.zPair;
}

// Each side is chosen by where the point lies against the box's centre, or by the normal's sign
// along an axis in which the box is flat.
void cubicObject(TextureCoords& c, const EvalCtx& ctx, const math::Vec3d& n, double o, double p,
                 double q, double r, double z) {
    const math::Aabb box = ctx.bbox();
    const math::Pos3 point = ctx.localPosition();
    const auto below = [&](double lo, double hi, double at, double normal) {
        return hi - lo < 1e-12 ? normal < 0.0 : at < (lo + hi) * 0.5;
    };
    c.xPair = math::Vec2d(below(box.min.x, box.max.x, point.x, n.x) ? p : q, z);
    c.yPair = math::Vec2d(below(box.min.y, box.max.y, point.y, n.y) ? o : r, z);
    c.zPair = math::Vec2d(below(box.min.z, box.max.z, point.z, n.z) ? r : o, p);
    const math::Vec2d* pairs[] = {&c.xPair, &c.yPair, &c.zPair};
    c.finalPair = *pairs[c.axis];
}

// The last guard: a non-finite value from the inputs (a NaN transform, a callback's answer)
// reads as 0.
void finite(double& value) {
    if (!std::isfinite(value)) value = 0.0;
}

void makeFinite(TextureCoords& c) {
    for (math::Vec3d* v : {&c.N, &c.weights}) {
        finite(v->x);
        finite(v->y);
        finite(v->z);
    }
    for (math::Vec2d* pair : {&c.xPair, &c.yPair, &c.zPair, &c.finalPair}) {
        finite(pair->x);
        finite(pair->y);
    }
}

void projectedCoords(TextureCoords& c, EvalCtx* ctx, const nodes::Texture3dPlacement& placement) {
    const math::Mat3d frame = ctx->tangentFrame();
    const math::Vec3d n(frame.m[6], frame.m[7], frame.m[8]);
    normalAndWeights(c, n, ctx->transform());
    const int32 projection = placement.projectionCode;
    const math::Vec3d l = math::apply(mapping(ctx, placement, false),
                                      projectedPoint(*ctx, projection, placement.spaceCode));
    const double o = l.x + 0.5, p = 0.5 - l.y, q = l.y + 0.5, r = 0.5 - l.x, z = 0.5 - l.z;
    switch (projection) {
        case kCubic:
            if (placement.spaceCode == kWorld) return cubicWorld(c, n, o, p, q, r, z);
            return cubicObject(c, *ctx, n, o, p, q, r, z);
        case kPlanar:
            c.finalPair = math::Vec2d(o, p);
            break;
        case kSpherical:
        case kCylindrical: {
            const math::Vec3d d = turnedDirection(l);
            const double u = 0.5 - std::atan2(d.x, d.y) * kInverseTwoPi;
            c.finalPair =
                projection == kSpherical
                    ? math::Vec2d(u, 0.5 - std::asin(std::clamp(d.z, -1.0, 1.0)) * kInversePi)
                    : math::Vec2d(u, z);
            break;
        }
        default:
            // Surface: the context's first UV pair, (0, 0) without UVs.
            c.finalPair = firstUV(*ctx);
            break;
    }
}

}  // namespace

TextureCoords& textureCoords(TextureCoords& coords, EvalCtx* ctx,
                             const nodes::Texture3dPlacement& placement) {
    coords.axis = 2;
    const int32 projection = placement.projectionCode;
    if (projection == kScreen || projection == kScreenFit) {
        screenCoords(coords, ctx, placement);
    } else {
        projectedCoords(coords, ctx, placement);
    }
    if (projection != kCubic) coords.xPair = coords.yPair = coords.zPair = coords.finalPair;
    makeFinite(coords);
    return coords;
}

}  // namespace qm::vessa_sdk::impl
