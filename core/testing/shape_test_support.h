// Placed shapes for tests: instances with light records in a real ray-tracing world.
#pragma once

#include <memory>
#include <vector>

#include "core/shapes/cylinder_surface.h"
#include "core/shapes/disk_surface.h"
#include "core/shapes/quad_surface.h"
#include "core/shapes/sphere_surface.h"
#include "core/world/instance.h"
#include "core/world/light_record.h"

namespace qm::vessa::testing {

inline math::Mat4d placement(double sx, double sy, double sz, double tx, double ty, double tz) {
    return math::Mat4d(sx, 0, 0, tx, 0, sy, 0, ty, 0, 0, sz, tz, 0, 0, 0, 1);
}

// An instance of `surface` with its own light record, light geometry and areas filled.
struct PlacedShape {
    PlacedShape(Intersector& surface, const math::Mat4d& transform, uint32 index = 0)
        : instance(index, vessa_sdk::Path(), index, &surface, transform, nullptr, PartMaterialMap(),
                   0) {
        instance.lightRecord = &record;
        surface.updateLightGeometry(instance);
        surface.computeAreas(instance);
    }
    LightRecord record;
    Instance instance;
};

// A world of placed shapes and the queries traced through it. The shapes placed in it are
// declared after it, so they release their own scenes first.
class ShapeWorld {
public:
    // `config` is the kernel's device configuration ("threads=1" builds on the caller's thread
    // alone, starting no workers).
    explicit ShapeWorld(const char* config = nullptr)
        : m_device(rtcNewDevice(config)), m_scene(rtcNewScene(m_device)) {}
    ~ShapeWorld() {
        for (auto& placed : m_placed) placed->instance.detachEmbree(m_scene);
        rtcReleaseScene(m_scene);
        rtcReleaseDevice(m_device);
    }
    ShapeWorld(const ShapeWorld&) = delete;
    ShapeWorld& operator=(const ShapeWorld&) = delete;

    // Builds the surface's own scene once and places it; the world is committed unless told
    // otherwise (commit() then does it).
    const Instance& place(Intersector& surface, const math::Mat4d& transform,
                          bool commitNow = true) {
        if (!surface.embreeScene) surface.buildEmbreeScene(m_device);
        m_placed.push_back(
            std::make_unique<PlacedShape>(surface, transform, uint32(m_placed.size())));
        m_placed.back()->instance.attachEmbree(m_device, m_scene);
        if (commitNow) commit();
        return m_placed.back()->instance;
    }
    void commit() { rtcCommitScene(m_scene); }

    static RTCRayHit query(const float3& origin, const float3& direction, float tnear = 0,
                           float tfar = 1e30f) {
        RTCRayHit q{};
        q.ray.org_x = origin.x;
        q.ray.org_y = origin.y;
        q.ray.org_z = origin.z;
        q.ray.dir_x = direction.x;
        q.ray.dir_y = direction.y;
        q.ray.dir_z = direction.z;
        q.ray.tnear = tnear;
        q.ray.tfar = tfar;
        q.ray.mask = ~0u;
        q.hit.geomID = RTC_INVALID_GEOMETRY_ID;
        q.hit.instID[0] = RTC_INVALID_GEOMETRY_ID;
        return q;
    }

    RTCRayHit trace(const float3& origin, const float3& direction, float tnear = 0) const {
        RTCRayHit q = query(origin, direction, tnear);
        intersect1(m_scene, q);
        return q;
    }

    RTCDevice device() const { return m_device; }
    RTCScene scene() const { return m_scene; }

private:
    RTCDevice m_device;
    RTCScene m_scene;
    std::vector<std::unique_ptr<PlacedShape>> m_placed;
};

// The distances of a parked packet lane: a near above the far, which every kernel path skips.
inline constexpr float kParkedNear = 1, kParkedFar = 0;

// One of each ray-traced shape of unit size, placed in a row along x at -8, -4, 0, 4 and 8.
struct ShapeRow {
    explicit ShapeRow(ShapeWorld& world) {
        sphere.setRadius(1);
        cylinder.setSize(1, 2);
        disk.setRadius(1);
        polygon.setShape(1, 5);
        quad.setSize(1, 1);
        for (int k = 0; k < kCount; ++k)
            instances[k] = &world.place(*surfaces[k], placement(1, 1, 1, -8 + 4 * k, 0, 0));
    }
    static constexpr int kCount = 5;
    SphereSurface sphere;
    CylinderSurface cylinder;
    DiskSurface disk;
    PolygonalSurface polygon;
    QuadSurface quad;
    Intersector* surfaces[kCount] = {&sphere, &cylinder, &disk, &polygon, &quad};
    const Instance* instances[kCount] = {};
};

// Sixteen single queries as one 16-wide query of the lanes `valid` switches on. An inactive lane
// is parked (near above far), so the kernel leaves it alone whichever path takes the packet.
inline RTCRayHit16 streamOf(const RTCRayHit (&singles)[16], const int (&valid)[16]) {
    RTCRayHit16 stream{};
    for (int i = 0; i < 16; ++i) {
        const RTCRay& ray = singles[i].ray;
        stream.ray.org_x[i] = ray.org_x;
        stream.ray.org_y[i] = ray.org_y;
        stream.ray.org_z[i] = ray.org_z;
        stream.ray.dir_x[i] = ray.dir_x;
        stream.ray.dir_y[i] = ray.dir_y;
        stream.ray.dir_z[i] = ray.dir_z;
        stream.ray.tnear[i] = valid[i] ? ray.tnear : kParkedNear;
        stream.ray.tfar[i] = valid[i] ? ray.tfar : kParkedFar;
        stream.ray.mask[i] = ray.mask;
        stream.hit.geomID[i] = RTC_INVALID_GEOMETRY_ID;
        stream.hit.instID[0][i] = RTC_INVALID_GEOMETRY_ID;
    }
    return stream;
}

// Whether lane `i` of `stream` is as streamOf parked it: no hit, its distances untouched.
inline bool parkedUntouched(const RTCRayHit16& stream, int i) {
    return stream.hit.geomID[i] == RTC_INVALID_GEOMETRY_ID && stream.ray.tnear[i] == kParkedNear &&
           stream.ray.tfar[i] == kParkedFar;
}

inline bool missed(const RTCRayHit& q) {
    return q.hit.geomID == RTC_INVALID_GEOMETRY_ID;
}

}  // namespace qm::vessa::testing
