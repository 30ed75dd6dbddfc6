// Small meshes for tests of the mesh surface: arrays from lists, a placed instance, and rays
// traced through the mesh's own kernel scene.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <memory>

#include "core/geometry/embree.h"
#include "core/shapes/mesh.h"
#include "core/testing/surface_test_support.h"
#include "core/world/instance.h"

namespace qm::vessa::testing {

template <class T>
void fill(Vector<T>& array, std::initializer_list<T> items) {
    ASSERT_TRUE(array.create(items.size()));
    std::copy(items.begin(), items.end(), array.data());
}

// `mesh` placed by `transform` (rows, translation in the last column).
inline std::unique_ptr<Instance> place(Mesh& mesh,
                                       const math::Mat4d& transform = math::Mat4d(1, 0, 0, 0, 0, 1,
                                                                                  0, 0, 0, 0, 1, 0,
                                                                                  0, 0, 0, 1)) {
    return std::make_unique<Instance>(0, vessa_sdk::Path(), 0, &mesh, transform, nullptr,
                                      PartMaterialMap(), 0);
}

// One device for the tests of a program.
inline RTCDevice testDevice() {
    static RTCDevice device = rtcNewDevice(nullptr);
    return device;
}

// The query traced through the mesh's own scene (built on first use); true on a hit.
inline bool trace(Mesh& mesh, RTCRayHit& q) {
    if (!mesh.embreeScene) mesh.buildEmbreeScene(testDevice());
    intersect1(mesh.embreeScene, q);
    return q.hit.geomID != RTC_INVALID_GEOMETRY_ID;
}

}  // namespace qm::vessa::testing
