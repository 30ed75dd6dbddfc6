// Small doubles of the render families for tests of the world: a surface with a box, plain and
// emitting materials.
#pragma once

#include "core/world/emitter.h"
#include "core/world/intersector.h"
#include "core/world/material.h"

namespace qm::vessa::testing {

// A surface that answers only what the world asks of every surface; it counts the part tables
// it was asked to widen.
class BoxSurface : public Surface {
public:
    uint32 primitiveCount() const override { return primitives; }
    void normalsAt(float3&, float3&, const RayHit&, const math::Mat4d&) const override {}
    bool facingAt(float3&, UvChannels, const RTCRayHit&, const Instance&, bool) const override {
        return true;
    }
    bool interactionAt(float3&, SurfaceHit&, Frame&, UvChannels, const RTCRayHit&,
                       const Instance&) const override {
        return true;
    }
    void expandPartMaterials(Vector<Material*>&, Material*) override { ++expansions; }

    int expansions = 0;
    uint32 primitives = 1;
};

// A query from `origin` along `direction` (any length), without limit.
inline RTCRayHit rayQuery(const float3& origin, const float3& direction) {
    RTCRayHit q{};
    q.ray.org_x = origin.x;
    q.ray.org_y = origin.y;
    q.ray.org_z = origin.z;
    q.ray.dir_x = direction.x;
    q.ray.dir_y = direction.y;
    q.ray.dir_z = direction.z;
    q.ray.tfar = 1e30f;
    q.ray.mask = ~0u;
    q.hit.geomID = RTC_INVALID_GEOMETRY_ID;
    q.hit.primID = RTC_INVALID_GEOMETRY_ID;
    q.hit.instID[0] = RTC_INVALID_GEOMETRY_ID;
    return q;
}

class PlainMaterial : public Material {
public:
    void prepare() override {}
};

class SunEmitter : public Emitter {
public:
    explicit SunEmitter(bool sun) : m_sun(sun) {}
    void prepare() override {}
    bool isSun() const override { return m_sun; }

private:
    bool m_sun;
};

}  // namespace qm::vessa::testing
