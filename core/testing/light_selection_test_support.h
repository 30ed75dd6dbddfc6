// Lights for the tests of light selection: surfaces whose reachability answers are set by the
// test, placed as instances of plain emitters, in a light table as the render world lays it out.
#pragma once

#include <deque>
#include <memory>
#include <vector>

#include "core/solvers/korvel/light_selection.h"
#include "core/testing/surface_test_support.h"
#include "core/world/instance.h"
#include "core/world/light_record.h"

namespace qm::vessa::testing {

// A light surface that answers the reachability tests as told and records how it was asked.
class ReachSurface : public BoxSurface {
public:
    bool isInFront(const float3&, const Instance&) const override { return inFront; }
    bool overlapsHemisphereFront(const float3&, const float3&, const Instance&,
                                 bool upper) const override {
        askedUpper = upper;
        return upper ? overFront : overBack;
    }

    bool sampleLight(vessa::LightSample& sample, const SurfaceHit&, float,
                     const float2&) const override {
        if (!samples) return false;
        sample.direction = direction;
        sample.pdf = pdf;
        sample.flags |= sampleFlags;
        return true;
    }

    bool isPoint() const override { return point; }

    bool point = false;
    bool samples = true;
    float3 direction{0, 0, 1};
    float pdf = 1;
    uint32 sampleFlags = vessa::LightSample::kLeavesFront;
    bool inFront = true;
    bool overFront = true, overBack = true;
    mutable bool askedUpper = false;
};

// An emitter whose cone reaches every point unless told otherwise.
class SpreadEmitter : public SunEmitter {
public:
    SpreadEmitter() : SunEmitter(false) { kindFlags |= Material::kEmitter; }
    bool spreadFootprint(Footprint& footprint, const float3&, const Instance&) const override {
        footprint.valid = false;
        return spreads;
    }
    void radianceToward(float (&out)[8], const WavelengthSet&, const vessa::LightSample&,
                        const float3&, const float2*) const override {
        for (float& v : out) v = radiance;
    }
    bool spreads = true;
    float radiance = 1;
};

// `count` lights, each its own surface, emitter and instance, in one sampled table.
struct LightRig {
    explicit LightRig(uint32 count) : records(count) {
        for (uint32 i = 0; i < count; ++i) {
            surfaces.emplace_back();
            emitters.emplace_back();
            instances.push_back(std::make_unique<Instance>(
                i, vessa_sdk::Path(), i, &surfaces.back(), math::Mat4d::scale(1, 1, 1),
                &emitters.back(), PartMaterialMap(), 0));
            records[i].instance = instances.back().get();
            records[i].material = &emitters.back();
            records[i].lightIndex = int32(i);
            instances.back()->lightRecord = &records[i];
        }
    }
    korvel::cpu::LightTable table() const {
        const uint32 count = uint32(records.size());
        return {records.data(), count, count ? 1.0f / float(count) : 0.0f};
    }

    std::deque<ReachSurface> surfaces;
    std::deque<SpreadEmitter> emitters;
    std::vector<std::unique_ptr<Instance>> instances;
    std::vector<LightRecord> records;
};

}  // namespace qm::vessa::testing
