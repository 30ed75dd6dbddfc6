// Spheres placed straight into an engine scene, for tests that trace the real kernel without
// building the scene from nodes.
#pragma once

#include "core/engine/engine_scene.h"
#include "core/shapes/sphere_surface.h"
#include "core/testing/shape_test_support.h"
#include "core/world/instance.h"

namespace qm::vessa::testing {

// A sphere of `radius` about `centre` made of `material`, owned by the scene.
inline Instance* placeSphere(Scene& scene, const float3& centre, double radius, Material* material,
                             uint32 flags = 0) {
    auto* sphere = new SphereSurface;
    sphere->setRadius(1);
    sphere->index = int32(scene.surfaces.size());
    scene.spheres.push_back(sphere);
    scene.surfaces.push_back(sphere);
    const uint32 index = uint32(scene.instances.size());
    auto* instance = new Instance(index, vessa_sdk::Path(), index, sphere,
                                  placement(radius, radius, radius, centre.x, centre.y, centre.z),
                                  material, PartMaterialMap(), flags);
    scene.instances.push_back(instance);
    return instance;
}

}  // namespace qm::vessa::testing
