#pragma once

#include "core/world/material.h"

namespace qm::vessa {

// The base of the emitter materials: the placement fields the render world writes before
// prepare().
class Emitter : public Material {
public:
    Emitter() { kindFlags |= kEmitter; }

    // A directional emitter driven by a solar context; its instances keep their transform.
    virtual bool isSun() const { return false; }
    // The angular diameter in radians of the disk a directional emitter shows; the sun's by
    // default.
    virtual double directionalLightSize() const {
        return 0.5327457906377089 * 0.017453292519943295;
    }

    math::Vec3d worldCenter;
    double worldRadius = 0;
    double inverseWorldDiscArea = 0;  // 1 / (pi r^2)
    double cameraDistance = 0;
};

}  // namespace qm::vessa
