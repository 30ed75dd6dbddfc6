// Layered nodes and hits of the developer solver's layered material for its tests: a node of a
// layer type with its layer, a grey slab on it, and a hit whose decisions are drawn, evaluated
// and sampled.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "core/materials/material_layer.h"
#include "core/materials/ms_blocks.h"
#include "core/materials/ms_tables.h"
#include "core/materials/shading_records.h"
#include "core/testing/material_scene_test_support.h"
#include "core/testing/shading_hit_test_support.h"
#include "corelib/test_support.h"

namespace qm::vessa::testing {

struct LayerMaterialFixture : MaterialSceneFixture {
    void SetUp() override {
        MaterialSceneFixture::SetUp();
        ASSERT_TRUE(decodeMsTables(msConductorBlob(), msDielectricBlob()));
    }
    // A node of the type named `type`, with a layer of the given surface opacity (percent) and
    // medium mode when `opacity` is not negative (a sheet, its own layer, takes them itself).
    vessa_sdk::Node material(const char* type, const char* name, double opacity = -1,
                             const char* mode = "inherit") {
        vessa_sdk::Node made = create(type, name);
        if (opacity >= 0) {
            const bool sheet = std::string(type) == "sheet";
            vessa_sdk::Node coat = sheet ? made : create("layer", nullptr);
            coat.input("surfaceOpacity").setReal(opacity);
            coat.input("mediumOpacity").setString(mode);
            if (!sheet) made.input("layer").set(coat);
        }
        return made;
    }
    // The layer of a node made by `material`: the node itself for a sheet.
    static vessa_sdk::Node layerOf(const vessa_sdk::Node& node) {
        return node.isTypeOf("sheet") ? node : node.input("layer").asNode(false);
    }
    // A slab of transmittance `transmittance` (grey) on the node's layer, scattering with the
    // albedo and anisotropy when the albedo is not negative.
    void greySlab(const vessa_sdk::Node& node, double transmittance, double albedo = -1,
                  double anisotropy = 0.3) {
        vessa_sdk::Node layer = layerOf(node);
        layer.input("transmittance")
            .setRgba(math::Rgba(transmittance, transmittance, transmittance, 1));
        if (albedo < 0) return;
        vessa_sdk::Node scattering = create("scattering", nullptr);
        scattering.input("albedo").setReal(albedo);
        scattering.input("anisotropy").setReal(anisotropy);
        layer.input("scattering").set(scattering);
    }
};

// A layered hit, its decisions drawn, for evaluation and sampling.
struct LayeredHit {
    explicit LayeredHit(const vessa_sdk::Node& node) : made(build(node)), hit(*made) {}
    static std::unique_ptr<MaterialLayer> build(const vessa_sdk::Node& node) {
        std::unique_ptr<MaterialLayer> made;
        qm::testing::consoleOutputOf([&] { made = std::make_unique<MaterialLayer>(node); });
        made->prepare();
        return made;
    }
    // Sets the hit up for the view direction and draws its decisions; false when it has none.
    bool decide(const float3& wo, RandomManager& random) {
        if (!hit.setUp(wo, random)) return false;
        BsdfSampleOld path;
        path.sampler = &random;
        path.random[0] = random.sample1D();
        path.random[1] = random.sample1D();
        made->scatterInteriorOld(path, hit.state(), 0);
        return hit.state().spectral != nullptr;
    }
    // wi in the hit's shading frame (the bench's frame is the world's).
    MaterialEvaluateOld evaluate(const double3& wi, bool reverse = false) {
        MaterialEvaluateOld list;
        list.signedView = reverse;
        made->evaluateOld(list, wi, wide(hit.geometricNormal), hit.state());
        return list;
    }
    BsdfSampleOld sample(RandomManager& random) {
        BsdfSampleOld list;
        list.sampler = &random;
        made->sampleOld(list, hit.state());
        return list;
    }
    std::unique_ptr<MaterialLayer> made;
    HitBench hit;
};

inline float smoothnessOf(const MaterialEvaluateOld::Entry& entry) {
    float s;
    const uint32 bits = uint32(entry.tag);
    std::memcpy(&s, &bits, sizeof s);
    return s;
}

}  // namespace qm::vessa::testing
