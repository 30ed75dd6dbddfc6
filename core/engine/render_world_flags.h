#pragma once

#include "core/world/emitter.h"
#include "core/world/instance.h"
#include "core/world/intersector.h"
#include "corelib/types.h"

namespace qm::vessa {

// Instance flags the render-world build reads.
inline constexpr uint32 kInstanceVisible = 0x100;
// Set on the image and sun instances of the background, reflection and refraction slots.
inline constexpr uint32 kInstanceEnvironmentLight = 0x200;

// Light flags of an emitter material (Material::lightFlags), read from its node but for
// kLightOtherSlot.
inline constexpr uint16 kLightNoDirectCaustics = 0x1;
inline constexpr uint16 kLightNoIndirectCaustics = 0x2;
inline constexpr uint16 kLightHasRadiusRamp = 0x4;
// The energy is the whole light's, divided by the emitting instance's area.
inline constexpr uint16 kLightEnergyOverArea = 0x8;
// The diffuse or the specular fraction is below 1.
inline constexpr uint16 kLightPartialContribution = 0x10;
// Unit "source" with a colour that is no temperature or spectrum.
inline constexpr uint16 kLightSourceUnit = 0x20;
// Set on the emitters of environment slots that differ from the illumination slot.
inline constexpr uint16 kLightOtherSlot = 0x40;
inline constexpr uint16 kLightTextured = 0x80;
// The light does not illuminate ("illumination" off, or a sky whose sun casts no shadows).
inline constexpr uint16 kLightNotSampled = 0x100;
// A distant disk light whose disk the double-precision sun-disk test does not show to rays going
// below the horizon.
inline constexpr uint16 kLightHiddenBelowHorizon = 0x200;
// Hidden from sharp specular reflections, and from the camera and sharp specular transmissions:
// the path tracer fades such a light out of near-mirror views.
inline constexpr uint16 kLightHiddenFromReflection = 0x400;
inline constexpr uint16 kLightHiddenFromCameraAndTransmission = 0x800;

// The material as an emitter; null when it is none.
inline const Emitter* asEmitter(const Material* material) {
    if (!material || !(material->kindFlags & Material::kEmitter)) return nullptr;
    return material->emitter();
}

inline bool isEmitter(const Material* material) {
    return material && (material->kindFlags & Material::kEmitter);
}

inline bool isSun(const Material* material) {
    const Emitter* emitter = asEmitter(material);
    return emitter && emitter->isSun();
}

// Whether the surface was made for a "directionalLight" node.
inline bool isDirectionalSurface(const Intersector& surface) {
    return surface.node && surface.node.isTypeOf("directionalLight");
}

// Whether the emitter instance belongs in the table light sampling draws from.
inline bool isSampledEmitter(const Instance& instance, const Material& material) {
    return !(instance.flags & kInstanceEnvironmentLight) &&
           !(material.lightFlags & (kLightOtherSlot | kLightNotSampled));
}

}  // namespace qm::vessa
