// What lies under a pixel of the viewport: the beauty solver's camera ray through the render
// world of its last render, answered as public handles.
#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>

#include "core/engine/engine_scene.h"
#include "core/sdk_engine/sdk_engine.h"
#include "core/world/instance.h"
#include "core/world/material.h"
#include "sdk/api/engine.h"
#include "sdk/model/handle_conversions.h"
#include "sdk/model/path.h"

namespace qm::vessa_sdk {

namespace impl {

namespace {

// The node a render material was made for: its second node when it has one.
vessa_sdk::Node materialNode(const vessa::Material* material) {
    if (!material) return vessa_sdk::Node();
    return material->auxNode ? material->auxNode : material->node;
}

bool finite(const math::Vec3f& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

}  // namespace

vessa_sdk::Node Engine::pickInstance(int x, int y) {
    // Held from fetching the solver until the answer is built, since the hit is a raw pointer that
    // is still read on the return line.
    const std::lock_guard lock(m_startStopLock);
    const vessa::SolverOld* solver = m_core->beautySolver();
    const vessa::Instance* instance = solver ? solver->pickInstance(x, y) : nullptr;
    // The answer is the node above the leaf, such as the xform that places a mesh, not the mesh
    // itself.
    return instance ? instance->path.parent(0) : vessa_sdk::Node();
}

vessa_sdk::Node Engine::pickMaterial(int x, int y) {
    const std::lock_guard lock(m_startStopLock);
    const vessa::SolverOld* solver = m_core->beautySolver();
    return solver ? materialNode(solver->pickMaterial(x, y)) : vessa_sdk::Node();
}

uint64 Engine::pickInstanceAndMaterial(vessa_sdk::Node& instance, vessa_sdk::Node& material,
                                       String& name, int x, int y) {
    const std::lock_guard lock(m_startStopLock);
    // Both nodes are cleared before anything can fail, so a miss leaves them null. The name is
    // written on a hit only and otherwise keeps the caller's text.
    instance = vessa_sdk::Node();
    material = vessa_sdk::Node();
    const vessa::SolverOld* solver = m_core->beautySolver();
    vessa::Instance* hit = nullptr;
    vessa::Material* hitMaterial = nullptr;
    if (solver) solver->pickInstanceAndMaterial(hit, hitMaterial, x, y);
    // A return of 0 means no hit; it also covers an engine without a solver, where hit was never
    // set.
    if (!hit) return 0;
    // A hit inside a referenced scene selects the reference that placed it, not the node in
    // the referenced file: the path is cut after its first reference.
    const NodeVector nodes = hit->path.nodes();
    // For a path world, xform, ref, inner node, the loop stops at i = 2 and the cut path is world,
    // xform, ref. With nested references the first one in path order wins.
    for (uint64 i = 0; i < nodes.size(); ++i) {
        if (!nodes[i].isTypeOf("reference")) continue;
        auto* cut = new Path();
        for (uint64 k = 0; k <= i; ++k) cut->push(nodes[k].impl());
        const vessa_sdk::Path reference =
            impl::adopt<vessa_sdk::Path>(static_cast<interfaces::IPath*>(cut));
        name = nodes[i].id();
        instance = nodes[i];
        // The material is asked of the cut path; the one the solver hit inside the reference is
        // not used.
        material = reference.material();
        // The hash is that of the cut path, so hits on different nodes under one reference return
        // the same key.
        return reference.hash();
    }
    const vessa_sdk::Node surface = hit->path.leaf();
    if (surface) name = surface.id();
    // The name comes from the leaf but the instance is its parent, so the two outputs describe
    // different nodes here, unlike in the reference case.
    instance = hit->path.parent(0);
    material = materialNode(hitMaterial);
    return hit->path.hash();
}

float Engine::pickCameraDistance(int x, int y) {
    const std::lock_guard lock(m_startStopLock);
    const vessa::SolverOld* solver = m_core->beautySolver();
    // A negative distance stands for no answer, as 0 could be read as a real one.
    return solver ? solver->pickCameraDistance(x, y) : -1.0f;
}

bool Engine::generateRay(math::Vec3f& origin, math::Vec3f& direction, int x, int y) {
    const std::lock_guard lock(m_startStopLock);
    const vessa::SolverOld* solver = m_core->beautySolver();
    // The ray goes into locals first, so the caller's vectors change only when the call returns
    // true.
    math::Vec3f o, d;
    if (!solver || !solver->viewRay(o, d, x, y)) return false;
    origin = o;
    direction = d;
    return true;
}

float Engine::projectNearestRayPointToPivotAxis(math::Vec3f pivot, math::Vec3f axis, int x, int y) {
    if (!finite(pivot) || !finite(axis)) return 0.0f;
    math::Vec3f origin, direction;
    // The lock is taken and released inside generateRay; what follows works on local values alone.
    if (!generateRay(origin, direction, x, y)) return 0.0f;
    // The nearest points of the ray O + s·D and the axis P + t·A, in single precision.
    const math::Vec3f w = origin - pivot;
    // The axis need not have unit length, as t counts multiples of it. For O = (0,0,-20), D =
    // (0,0,1), P = (2,-1,3), A = (0,2,0): a = 1, b = 0, c = 4, d = -23, e = 2, den = -4, so s = 23
    // and t = 0.5, the axis point (2,0,3).
    const float a = math::Vec3f::dot(direction, direction);
    const float b = math::Vec3f::dot(direction, axis);
    const float c = math::Vec3f::dot(axis, axis);
    const float d = math::Vec3f::dot(direction, w);
    const float e = math::Vec3f::dot(axis, w);
    const float den = b * b - a * c;
    // Written as a negated comparison so that a NaN fails it too. A zero axis makes den 0 and also
    // ends here.
    if (!(std::fabs(den) >= 1e-24f)) return 0.0f;  // parallel
    const float s = (d * c - e * b) / den;
    if (!(s >= 1e-6f)) return 0.0f;  // the nearest ray point is behind the camera
    const float t = (d * b - e * a) / den;
    return std::isfinite(t) ? t : 0.0f;
}

void Engine::instancesBoundingBoxes(math::Vec3f& min, math::Vec3f& max,
                                    const ds::UInt64Vector& keys) {
    const std::lock_guard lock(m_startStopLock);
    // The box of no instance: empty, so that widening it by any box gives that box.
    const float largest = std::numeric_limits<float>::max();
    min = math::Vec3f(largest, largest, largest);
    max = math::Vec3f(-largest, -largest, -largest);
    const vessa::SolverOld* solver = m_core->beautySolver();
    vessa::Scene* world = solver ? solver->boundWorld() : nullptr;
    if (!world) return;
    // No keys means the whole world's geometry, not an empty box.
    if (keys.empty()) {
        min = world->lights.geometryBounds.min;
        max = world->lights.geometryBounds.max;
        return;
    }
    for (const uint64 key : keys) {
        const auto* entry = world->instanceMap.find(key);
        const vessa::Instance* instance = entry ? entry->value : nullptr;
        // Unknown keys and instances without a surface are passed over; if none remains, the box
        // stays inverted. Repeated keys change nothing. Boxes of -1 to 1 and 9 to 11 along x join
        // to -1 to 11.
        if (!instance || !instance->surface) continue;
        const math::Aabbf box = instance->bounds();
        min = math::Vec3f(std::min(min.x, box.min.x), std::min(min.y, box.min.y),
                          std::min(min.z, box.min.z));
        max = math::Vec3f(std::max(max.x, box.max.x), std::max(max.y, box.max.y),
                          std::max(max.z, box.max.z));
    }
}

}  // namespace impl

namespace {
// The cast is unchecked: the pointer must be non-null and point to an impl::Engine. The public
// methods below reach the implementation through it.
impl::Engine& body(IRefCounted* engine) {
    return *static_cast<impl::Engine*>(engine);
}
}  // namespace

Node Engine::pickInstance(int x, int y) {
    return body(impl()).pickInstance(x, y);
}

Node Engine::pickMaterial(int x, int y) {
    return body(impl()).pickMaterial(x, y);
}

uint64 Engine::pickInstanceAndMaterial(Node& instance, Node& material, String& name, int x, int y) {
    return body(impl()).pickInstanceAndMaterial(instance, material, name, x, y);
}

float Engine::pickCameraDistance(int x, int y) {
    return body(impl()).pickCameraDistance(x, y);
}

bool Engine::generateRay(math::Vec3f& origin, math::Vec3f& direction, int x, int y) {
    return body(impl()).generateRay(origin, direction, x, y);
}

float Engine::projectNearestRayPointToPivotAxis(math::Vec3f pivot, math::Vec3f axis, int x, int y) {
    return body(impl()).projectNearestRayPointToPivotAxis(pivot, axis, x, y);
}

void Engine::instancesBoundingBoxes(math::Vec3f& min, math::Vec3f& max, ds::UInt64Vector keys) {
    body(impl()).instancesBoundingBoxes(min, max, keys);
}

void Engine::translate(math::Vec3f, float, ds::UInt64Vector) {}

}  // namespace qm::vessa_sdk
