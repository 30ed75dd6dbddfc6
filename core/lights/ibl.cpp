/*
 * Lights the scene from an image and serves black without one. update() reads the transform, loads
 * the image into the emitter and rebuilds the importance map when the image changed; prepareFor()
 * then sets the radius and projection and links emitter to map. Lookups turn a direction into uv
 * and a map cell, pick a texel, have the emitter convert it to eight wavelengths, and return the
 * cell that directionPdf() takes.
 */
#include "core/lights/ibl.h"

#include <algorithm>
#include <memory>

#include "core/camera/camera.h"
#include "core/engine/engine_scene.h"
#include "core/engine/environment_makers.h"
#include "core/engine/render_world_flags.h"
#include "core/materials/node_inputs.h"
#include "sdk/colour/loaded_image_cache.h"

namespace qm::vessa {

namespace {

// Every image dome is this class; the image cache is the one file textures share. A dome whose
// image cannot be loaded has said why and serves black: the render goes on.
const ScopedEnvironmentMaker g_iblMaker(
    EnvironmentClass::Ibl,
    {[]() -> std::unique_ptr<Environment> { return std::make_unique<Ibl>(); },
     [](Environment& environment, const EnvironmentUpdate& update) {
         // A false result from update() does not refuse the dome; returning true keeps it in
         // service without an image.
         static_cast<Ibl&>(environment)
             .update(LoadedImageCache::shared(), update.node, update.override, update.slot);
         return true;
     },
     [](Environment& environment) -> Intersector* {
         // Null without an image, as for the emitter below, so a black dome offers neither.
         Ibl& dome = static_cast<Ibl&>(environment);
         return dome.emitter.image ? &dome.map : nullptr;
     },
     [](Environment& environment) -> Emitter* {
         Ibl& dome = static_cast<Ibl&>(environment);
         return dome.emitter.image ? &dome.emitter : nullptr;
     }});

// A uv transform input, given in percent, as a fraction; `fallback` when the node has none.
math::Vec2d percentPair(const vessa_sdk::Node& node, const char* name, double fallback) {
    const math::Vec2d read =
        node.hasInput(name) ? node.input(name).asVec2(true) : math::Vec2d(fallback, fallback);
    return math::Vec2d(read.x * 0.01, read.y * 0.01);
}

}  // namespace

Ibl::Ibl() : emitter(vessa_sdk::Node()) {}

bool Ibl::update(LoadedImageCache& cache, const vessa_sdk::Node& settingsNode,
                 const vessa_sdk::Node& dome, int illuminationType) {
    node = settingsNode;
    domeNode = dome;
    // The slot's own node supplies the transform only if it is an imageDome; otherwise the
    // settings node does.
    const vessa_sdk::Node& source = dome.isTypeOf("imageDome") ? dome : settingsNode;
    double xform[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    if (source.hasInput("xform")) {
        const math::Mat3 read = source.input("xform").asMat3(true);
        std::copy(std::begin(read.m), std::end(read.m), xform);
    }
    map.setTransform(percentPair(source, "scale", 100), percentPair(source, "offset", 0), xform);
    const bool loaded = emitter.load(cache, settingsNode, dome);
    if (!loaded) {
        // The previous image is gone: its map must not outlive it.
        map.create(emitter, 0);
        return false;
    }
    // An unchanged image keeps its map; the transform was set above and does not wait for a
    // rebuild.
    if (emitter.imageChanged) {
        map.create(emitter, illuminationType);
        emitter.lightFlags &= uint16(~kLightOtherSlot);
    }
    return true;
}

void Ibl::prepareFor(double worldRadius, const math::Vec2u& resolution) {
    map.setRadius(float(worldRadius));
    emitter.prepare();
    emitter.setupProjection(resolution);
    // This points into the same object, so the link holds only while the Ibl stays at its address.
    emitter.map = &map;
    prepareSunStates();
}

void Ibl::prepare(Scene& scene) {
    const math::Vec2u resolution =
        scene.currentCamera ? scene.currentCamera->resolution() : math::Vec2u(0, 0);
    prepareFor(scene.lights.radius, resolution);
}

// An image alone is not enough: the map must be sampled too. On failure both outputs are nulled,
// so no stale pointer is left with the caller.
bool Ibl::importanceMap(const Intersector*& importance, const Emitter*& light) const {
    if (!emitter.image || !map.sampled()) {
        importance = nullptr;
        light = nullptr;
        return false;
    }
    importance = &map;
    light = &emitter;
    return true;
}

uint32 Ibl::radiance(float (&out)[8], const WavelengthSet& wavelengths,
                     const float3& direction) const {
    return radianceFor(out, wavelengths, direction, float2(0, 0), kSecondaryRay);
}

uint32 Ibl::radianceFor(float (&out)[8], const WavelengthSet& wavelengths, const float3& direction,
                        const float2& raster, RayKind kind) const {
    if (!emitter.image) {
        std::fill(std::begin(out), std::end(out), 0.0f);
        return kNoCell;
    }
    double3 d(direction.x, direction.y, direction.z);
    const float2 uv = map.directionToUv(d);
    // Found before the texel is chosen, so black results outside the projected image or below a
    // hemispherical dome still report their cell; kNoCell is returned only without an image.
    const uint32 cell = IblSphericalMap::cellOf(uv);
    math::Vec3f texel;
    if (kind == kCameraRay && emitter.projection != IblEmitter::kSpherical) {
        const float2 q(raster.x * emitter.screenScale.x + emitter.screenOffset.x,
                       raster.y * emitter.screenScale.y + emitter.screenOffset.y);
        // The negated test also sends NaN to black. Excluding 1 keeps the index in range: at width
        // 1024, q.x = 1 would give column 1024, past the last, 1023.
        if (!(q.x >= 0 && q.x < 1 && q.y >= 0 && q.y < 1)) {
            std::fill(std::begin(out), std::end(out), 0.0f);
            return cell;
        }
        texel = emitter.bilinear ? emitter.texelBilinear(q)
                                 : emitter.texelAt(int64(float(emitter.width()) * q.x),
                                                   int64(float(emitter.height()) * q.y));
    } else if (emitter.hemispherical && direction.z < 1e-6f) {
        std::fill(std::begin(out), std::end(out), 0.0f);
        return cell;
    } else {
        // Nearest rays skip filtering even when the emitter is bilinear, since a blend of
        // neighbouring texels would not match the single cell reported.
        texel = emitter.bilinear && kind != kNearestRay ? emitter.texelBilinear(uv)
                                                        : emitter.texelNearest(uv, cell);
    }
    emitter.radianceRgb(out, wavelengths, texel);
    return cell;
}

float Ibl::directionPdf(uint32 cell) const {
    return float(map.cellDensity(cell));
}

bool Ibl::sharesLighting(const Environment& other) const {
    if (this == &other) return true;
    const auto* dome = dynamic_cast<const Ibl*>(&other);
    // Two separate domes without a node do not match, and images compare by pointer, not by
    // content.
    return dome && node && dome->node == node && dome->domeNode == domeNode &&
           dome->emitter.image.get() == emitter.image.get();
}

void Ibl::skyRadiance(float (&out)[8], const WavelengthSet& wavelengths, const float3& direction,
                      float scale) const {
    sunDiskRadiance(out, wavelengths, direction, scale);
}

}  // namespace qm::vessa
