// Engine scenes placed by hand for tests and benchmarks that trace the real kernel: spheres as
// instances of their own surfaces, and one shared scene of the million-triangle field.
#pragma once

#include "core/engine/engine_scene.h"
#include "core/shapes/sphere_surface.h"
#include "core/testing/shape_test_support.h"
#include "core/testing/space_partition_test_support.h"
#include "core/testing/wavy_field_test_support.h"

namespace qm::vessa::testing {

// A sphere of `radius` about `centre` made of `material`, placed at the end of the instance list
// (its instance id is its position there).
inline Instance* placeSphere(Scene& scene, const float3& centre, double radius = 1,
                             Material* material = nullptr) {
    auto* sphere = new SphereSurface;
    sphere->setRadius(1);
    sphere->index = int32(scene.surfaces.size());
    scene.spheres.push_back(sphere);
    scene.surfaces.push_back(sphere);
    const uint32 index = uint32(scene.instances.size());
    auto* instance = new Instance(index, vessa_sdk::Path(), index, sphere,
                                  placement(radius, radius, radius, centre.x, centre.y, centre.z),
                                  material, PartMaterialMap(), 0);
    scene.instances.push_back(instance);
    return instance;
}

// An engine scene of one instance of the million-triangle field, its partition built once and
// shared by every caller; check its partition's kCommitted flag before tracing.
inline Scene& wavyFieldScene() {
    static Scene* scene = [] {
        auto* built = new Scene;
        built->embreeDevice = rtcNewDevice(nullptr);
        built->spacePartition.create(built->embreeDevice);
        Mesh* field = newWavyField();
        field->index = int32(built->surfaces.size());
        built->meshes.push_back(field);
        built->surfaces.push_back(field);
        const uint32 index = uint32(built->instances.size());
        built->instances.push_back(new Instance(index, vessa_sdk::Path(), index, field,
                                                placement(1, 1, 1, 0, 0, 0), nullptr,
                                                PartMaterialMap(), 0));
        built->spacePartition.build(*built);
        waitForBuild(built->spacePartition);
        return built;
    }();
    return *scene;
}

}  // namespace qm::vessa::testing
