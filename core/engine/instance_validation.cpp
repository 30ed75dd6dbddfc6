#include <algorithm>
#include <cmath>

#include "core/engine/engine_scene.h"
#include "core/engine/render_world_flags.h"
#include "core/shapes/ground_surface.h"
#include "corelib/log.h"
#include "corelib/pcg_rng.h"

namespace qm::vessa {

namespace {

// Axis scales further apart than this, relative to the largest, make an instance non-uniform.
constexpr float kUniformScaleTolerance = 1e-4f;

String displayNameOf(const vessa_sdk::Node& node) {
    return node ? node.displayName() : String();
}

// A stable colour per path, or per "_objectID" text when the path's object has one, so that
// display passes tell objects apart the same way in every render.
void assignDisplayColor(Instance& instance, const vessa_sdk::Node& object) {
    math::RgbaT<float>& colour = instance.displayColor;
    if (colour.r != 0 || colour.g != 0 || colour.b != 0 || !(colour.a > 0)) return;
    uint64 seed = instance.path ? instance.path.hash() : 0;
    if (object && object.hasInput("_objectID", vessa_sdk::AttrType_String))
        seed = object["_objectID"].asString(false).hash();
    PcgRng rng(seed);
    colour.r = 0.025f + 0.85f * rng.uniformFloat();
    colour.g = 0.025f + 0.85f * rng.uniformFloat();
    colour.b = 0.025f + 0.85f * rng.uniformFloat();
}

// A multi-material instance can carry no emitter: light sampling knows only whole instances.
bool checkPartMaterials(const Instance& instance, const vessa_sdk::Node& object) {
    bool ok = true;
    const uint64 parts = instance.surface->primitiveCount();
    for (uint64 j = 0; j < parts; ++j) {
        const Material* material =
            j < instance.partMaterials.size() ? instance.partMaterials[j] : instance.material;
        if (!material) {
            logError("Instance '%s' contains a null material.", displayNameOf(object).buf());
            ok = false;
        } else if (isEmitter(material)) {
            logError("Emitter '%s' not supported on multi-material xform '%s'.",
                     displayNameOf(material->node).buf(), displayNameOf(object).buf());
            ok = false;
        }
    }
    return ok;
}

bool isUniformlyScaled(const Instance& instance) {
    const math::Vec3f& s = instance.axisScale;
    const float largest = std::max({s.x, s.y, s.z});
    const float smallest = std::min({s.x, s.y, s.z});
    return largest - smallest <= kUniformScaleTolerance * largest;
}

// The refusals of one emitter instance; the instance is counted as an emitter either way.
bool checkEmitter(const Instance& instance, const Material& material,
                  const vessa_sdk::Node& object) {
    bool ok = true;
    Intersector& surface = *instance.surface;
    if (surface.refusesEmitter) {
        logError("Emitter '%s' not supported on '%s'.", displayNameOf(material.node).buf(),
                 displayNameOf(surface.node).buf());
        ok = false;
    }
    if (auto* shape = dynamic_cast<Surface*>(&surface)) {
        // Sampling of the analytic shapes assumes one scale on every axis; a non-uniform one is
        // noted like a non-positive scale so that it is refused below.
        const bool uniform = shape->allowsScaledEmitter || isUniformlyScaled(instance);
        shape->noteInstanceSign(uniform ? instance.meanScale : -1.0f);
    }
    if (!surface.allowsScaledEmitter && surface.scaleSignState >= 2 && !isSun(&material)) {
        logError("Emitter '%s' not supported on non-uniformly scaled xform '%s'.",
                 displayNameOf(material.node).buf(), displayNameOf(object).buf());
        ok = false;
    }
    return ok;
}

}  // namespace

bool Scene::validateInstances(EmitterCounts& counts) {
    counts = EmitterCounts();
    const uint64 count = instances.size();
    // The sign state describes this build's instances only; one left from an earlier build
    // would refuse emitters whose transform has since been fixed.
    for (uint64 i = 0; i < count; ++i)
        if (instances[i] && instances[i]->surface) instances[i]->surface->scaleSignState = 0;

    bool ok = true;
    for (uint64 i = 0; i < count; ++i) {
        Instance* instance = instances[i];
        if (!instance) continue;
        instance->index = uint32(i);
        if (!instance->surface) {
            instance->flags &= ~kInstanceVisible;
            continue;
        }
        if (dynamic_cast<const ClipPlane*>(instance->surface)) {
            ++counts.clipPlanes;
            instance->flags &= ~kInstanceVisible;
        }
        if (!(instance->flags & kInstanceVisible)) continue;

        const vessa_sdk::Node object =
            instance->path ? instance->path.parent(0) : vessa_sdk::Node();
        assignDisplayColor(*instance, object);
        if (!instance->partMaterials.empty()) {
            ok = checkPartMaterials(*instance, object) && ok;
            continue;
        }
        const Material* material = instance->material;
        if (!isEmitter(material)) continue;
        ok = checkEmitter(*instance, *material, object) && ok;
        if (isSampledEmitter(*instance, *material))
            ++counts.sampled;
        else
            ++counts.other;
    }
    return ok;
}

}  // namespace qm::vessa
