/*
 * Fills an SDK evaluation context with a surface point and a camera, then evaluates the bound
 * input in it. The instance and path constructors set what belongs to the object (input,
 * transform, parent, hash); setHit, setSurfacePoint and setSurfacePosition supply what changes
 * from point to point. The eval methods hand this context to the input, so the point must be in
 * place before they are called. setCamera fills the context's own camera block, which copies need
 * special care to keep.
 */
#include "core/camera/path_eval_ctx.h"

#include <cmath>

namespace qm::vessa {
namespace {

// A context holds the path transform; an instance keeps it beside its transpose.
const math::Mat4& pathTransformOf(const Instance& instance) {
    return instance.pathTransform;
}

}  // namespace

PathEvalCtx::PathEvalCtx() = default;

PathEvalCtx::PathEvalCtx(const PathEvalCtx& other) : EvalCtx(other), m_camCtx(other.m_camCtx) {
    adoptCamera(other);
}

PathEvalCtx& PathEvalCtx::operator=(const PathEvalCtx& other) {
    EvalCtx::operator=(other);
    m_camCtx = other.m_camCtx;
    adoptCamera(other);
    return *this;
}

// The base copy brings the source's camera pointer along. Where that led to the source's own
// m_camCtx it is turned to this object's, or it would dangle once the source is gone; a pointer to
// anything else stays as copied.
void PathEvalCtx::adoptCamera(const PathEvalCtx& other) {
    if (other.camCtx() == &other.m_camCtx) setCamCtx(&m_camCtx);
}

PathEvalCtx::PathEvalCtx(vessa_sdk::Input input, const math::Vec2f* uvs) {
    setInput(input);
    setHash(String("hash").hash());
    setUVArray(uvs);
}

PathEvalCtx::PathEvalCtx(const Instance& instance, vessa_sdk::Input input, const math::Vec2f* uvs,
                         bool forScalar) {
    setInput(input);
    setXform(instance.parentXform());
    setHash(instance.key);
    setForScalar(forScalar);
    setTransform(pathTransformOf(instance));
    setUVArray(uvs);
}

PathEvalCtx::PathEvalCtx(vessa_sdk::Output output) {
    setOutput(output.impl());
}

PathEvalCtx::PathEvalCtx(const vessa_sdk::Path& path, vessa_sdk::Input input,
                         const math::Vec2f* uvs, const Frame& frame, const math::Aabbf& bounds) {
    // The local position is not set here; setSurfacePoint or setSurfacePosition can give it on a
    // copy, point by point.
    bindPath(path, input, uvs);
    setForNormal(true);
    setFrame(frame);
    setBbox(math::Aabb(wide(bounds.min), wide(bounds.max)));
}

PathEvalCtx::PathEvalCtx(const vessa_sdk::Path& path, vessa_sdk::Input input,
                         const math::Vec2f* uvs, const math::Pos3f& localPosition, bool forScalar) {
    bindPath(path, input, uvs);
    setForScalar(forScalar);
    setLocalPosition(math::Pos3(localPosition.x, localPosition.y, localPosition.z));
}

PathEvalCtx::PathEvalCtx(const vessa_sdk::Path& path, vessa_sdk::Input input,
                         const math::Vec2f* uvs, bool forScalar) {
    bindPath(path, input, uvs);
    setForScalar(forScalar);
}

void PathEvalCtx::bindPath(const vessa_sdk::Path& path, vessa_sdk::Input input,
                           const math::Vec2f* uvs) {
    setInput(input);
    setXform(path.parent(0).impl());
    setHash(path.hash());
    setTransform(path.transform(0.0));
    setUVArray(uvs);
}

void PathEvalCtx::setUVArray(const math::Vec2f* uvs) {
    // The count is fixed rather than taken from the caller, so a non-null array must have
    // kScratchUVCount entries.
    setNumUVs(kScratchUVCount);
    setUVs(uvs);
}

void PathEvalCtx::setFrame(const Frame& frame) {
    const float3 &t = frame.tangent, &b = frame.bitangent, &n = frame.normal;
    // The rows are tangent, bitangent and normal, so the normal's z is element 8.
    setTangentFrame(math::MatT<3, double>(t.x, t.y, t.z, b.x, b.y, b.z, n.x, n.y, n.z));
}

// Copies the camera's values as they are now but keeps a pointer to the camera itself, which
// cameraScreenUv projects through. After the camera changes, call this again, or the copied values
// no longer match the projection.
void PathEvalCtx::setCamera(const Camera& camera) {
    setCamCtx(&m_camCtx);
    const CameraFrame& frame = camera.cameraFrame();
    m_camCtx.camera = &camera;
    m_camCtx.targetDistance = float3::length(camera.target() - camera.position());
    m_camCtx.focalLength = camera.effectiveFocalLength();
    m_camCtx.sensorSize = camera.sensorSize();
    const math::Vec2u resolution = camera.resolution();
    m_camCtx.filmValues = math::Vec2f(float(resolution.x), float(resolution.y));
    const float3 &r = frame.right, &u = frame.up, &f = frame.forward, p = camera.position();
    // The position fills the last row, so its z is element 14.
    m_camCtx.cameraMatrix = math::MatT<4, float>(r.x, r.y, r.z, 0, u.x, u.y, u.z, 0, f.x, f.y, f.z,
                                                 0, p.x, p.y, p.z, 1);
    m_camCtx.screenUVFn = cameraScreenUv;
}

void PathEvalCtx::setHit(const Instance& instance, const math::Vec2f* uvs,
                         const math::Pos3f& localPosition, const Frame& frame,
                         const math::Aabbf& bounds) {
    setTransform(pathTransformOf(instance));
    setXform(instance.parentXform());
    setHash(instance.key);
    setUVArray(uvs);
    setLocalPosition(math::Pos3(localPosition.x, localPosition.y, localPosition.z));
    setFrame(frame);
    setBbox(math::Aabb(wide(bounds.min), wide(bounds.max)));
}

void PathEvalCtx::setHitPoint(const Frame& frame) {
    setFrame(frame);
}

PathEvalCtx& PathEvalCtx::setSurfacePoint(const PathEvalCtx& prepared, PathEvalCtx& out,
                                          const math::Vec2f* uvs, const math::Pos3f& localPosition,
                                          const Frame& frame) {
    setSurfacePosition(prepared, out, uvs, localPosition);
    // Must follow the call above: that one assigns the whole of out and would overwrite a frame
    // set earlier with the prepared one.
    out.setFrame(frame);
    return out;
}

PathEvalCtx& PathEvalCtx::setSurfacePosition(const PathEvalCtx& prepared, PathEvalCtx& out,
                                             const math::Vec2f* uvs,
                                             const math::Pos3f& localPosition) {
    out = prepared;
    // The channel count came over with the copy; only the array changes.
    out.setUVs(uvs);
    out.setLocalPosition(math::Pos3(localPosition.x, localPosition.y, localPosition.z));
    return out;
}

double PathEvalCtx::evalReal() {
    double value = 0;
    if (input()) input()->asReal(value, true, this);
    return value;
}

float PathEvalCtx::evalFloat() {
    return float(evalReal());
}

float PathEvalCtx::evalReal01() {
    const float value = evalFloat();
    return value > 0 ? std::fmin(value, 1.0f) : 0;  // NaN fails the test
}

math::Vec3f PathEvalCtx::evalVec3() {
    math::Vec3 value(0, 0, 0);
    if (input()) input()->asVec3(value, true, this);
    return math::Vec3f(float(value.x), float(value.y), float(value.z));
}

math::Rgbf PathEvalCtx::evalRgb() {
    math::Rgba value(0, 0, 0, 1);
    if (input()) input()->asRgba(value, true, this);
    return math::Rgbf(float(value.r), float(value.g), float(value.b));
}

bool cameraScreenUv(const void* camera, const math::Pos3* world, math::Pos2* screen) {
    if (!camera || !screen || !world) return false;
    const Camera& cam = *static_cast<const Camera*>(camera);
    // The point is rounded to single precision first, so world points that differ only beyond it
    // get the same screen position.
    const math::Vec3d point(float(world->x), float(world->y), float(world->z));
    double distance;
    float2 raster;
    if (!cam.projectToRasterFromEye(distance, raster, point)) {
        *screen = math::Pos2(0, 0);
        return false;
    }
    // Raster positions are in pixels: (150, 100) on a 300 by 200 raster becomes (0.5, 0.5).
    const math::Vec2u resolution = cam.resolution();
    *screen = math::Pos2(raster.x / double(resolution.x), raster.y / double(resolution.y));
    return true;
}

}  // namespace qm::vessa
