// Doubles for the tests of the environment slots and of material preparation: environments and
// emitters that record what was asked of them, made by makers registered for every environment
// and material class, and an engine scene over an SDK scene with the built-in definitions.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/engine/environment_makers.h"
#include "core/shapes/disk_surface.h"
#include "core/testing/engine_scene_test_support.h"
#include "sdk/api/input_handle.h"
#include "sdk/model/input.h"
#include "sdk/values/value.h"

namespace qm::vessa::testing {

// Every material and environment object of a test appends itself here when prepared.
inline std::vector<const void*>& preparedOrder() {
    static std::vector<const void*> order;
    return order;
}

// An emitter recording its preparation and refreshes; a directional one may pose as the sun.
struct EmitterDouble : Emitter {
    explicit EmitterDouble(MaterialClass made) : madeAs(made) {}
    void prepare() override { preparedOrder().push_back(this); }
    bool isSun() const override { return sun; }
    double directionalLightSize() const override { return size; }

    MaterialClass madeAs;
    std::vector<std::string> drivenBy;  // the node name of each refresh ("" for none)
    bool sun = false;
    double size = 0;  // angular diameter in radians
};

// A material that is not an emitter, recording its preparation.
struct PreparedMaterial : MaterialDouble {
    using MaterialDouble::MaterialDouble;
    void prepare() override { preparedOrder().push_back(this); }
};

struct EnvironmentDouble : Environment {
    explicit EnvironmentDouble(EnvironmentClass made) : madeAs(made) {}
    void setSun(Instance* instance) override { sun = instance; }
    void prepare(Scene&) override { preparedOrder().push_back(this); }
    bool isProcedural() const override { return true; }
    uint32 radiance(float (&out)[8], const WavelengthSet&, const float3&) const override {
        std::fill(std::begin(out), std::end(out), 0.0f);
        return kNoCell;
    }

    EnvironmentClass madeAs;
    // One line per update: "<node>|<override>|<slot>", names empty for none.
    std::vector<std::string> updates;
    Instance* sun = nullptr;
    // The image dome's parts.
    bool hasImage = true;
    DiskSurface map;
    EmitterDouble image{MaterialClass::EmitterArea};
};

inline EnvironmentDouble& asEnvironment(Environment* environment) {
    return *static_cast<EnvironmentDouble*>(environment);
}

// Registers a recording double as the maker of `made` for as long as `into` holds it.
inline void registerEnvironmentDouble(EnvironmentClass made,
                                      std::vector<std::unique_ptr<ScopedEnvironmentMaker>>& into) {
    EnvironmentMaker maker;
    maker.make = [made] { return std::make_unique<EnvironmentDouble>(made); };
    maker.update = [](Environment& environment, const EnvironmentUpdate& update) {
        asEnvironment(&environment)
            .updates.push_back(std::string(update.node.name().buf()) + "|" +
                               update.override.name().buf() + "|" + std::to_string(update.slot));
        return true;
    };
    if (made == EnvironmentClass::Ibl) {
        maker.imageSurface = [](Environment& environment) -> Surface* {
            return &asEnvironment(&environment).map;
        };
        maker.imageEmitter = [](Environment& environment) -> Emitter* {
            EnvironmentDouble& dome = asEnvironment(&environment);
            return dome.hasImage ? &dome.image : nullptr;
        };
    }
    into.push_back(std::make_unique<ScopedEnvironmentMaker>(made, maker));
}

// Recording doubles for every environment class.
inline void registerEnvironmentDoubles(std::vector<std::unique_ptr<ScopedEnvironmentMaker>>& into) {
    for (EnvironmentClass made :
         {EnvironmentClass::ColorDome, EnvironmentClass::HosekSky, EnvironmentClass::Ibl})
        registerEnvironmentDouble(made, into);
}

constexpr const char* kEnvironmentTypes = R"({
    "imageFile": {}
})";

constexpr const char* kSlotNames[] = {"background", "illumination", "reflection", "refraction"};

// An engine scene whose SDK scene holds the built-in definitions, with recording makers for
// every material class (emitter classes make emitters) and, unless `withEnvironments` is
// cleared before SetUp, for every environment class.
struct EnvironmentSceneFixture : EngineSceneFixture {
    std::vector<std::unique_ptr<ScopedEnvironmentMaker>> environmentMakers;
    std::vector<std::unique_ptr<ScopedMaterialMaker>> recordingMakers;
    bool withEnvironments = true;
    vessa_sdk::Scene sdk;

    void SetUp() override {
        preparedOrder().clear();
        if (withEnvironments) registerEnvironments();
        makerChoice = MakerChoice::Own;
        for (uint64 k = 0; k < kClassCount; ++k) registerRecordingMaker(MaterialClass(k));
        EngineSceneFixture::SetUp();
        renew();
    }
    void TearDown() override {
        scene.reset();
        recordingMakers.clear();
        EngineSceneFixture::TearDown();
        environmentMakers.clear();
    }

    // A new engine scene over a new SDK scene, made with the makers registered now.
    void renew() {
        scene.reset();
        sdk = vessa_sdk::Scene();
        ASSERT_TRUE(sdk.loadDefs("load-core-nodes-only"));
        ASSERT_TRUE(sdk.parseDefs(kEnvironmentTypes));
        scene = std::make_unique<Scene>();
        scene->sdkScene = sdk;
    }
    void registerEnvironments() { registerEnvironmentDoubles(environmentMakers); }
    // Empty makers over every environment class, hiding the library's own: none is available.
    void hideEnvironments() {
        environmentMakers.clear();
        for (EnvironmentClass hidden :
             {EnvironmentClass::ColorDome, EnvironmentClass::HosekSky, EnvironmentClass::Ibl})
            environmentMakers.push_back(
                std::make_unique<ScopedEnvironmentMaker>(hidden, EnvironmentMaker{}));
    }
    void registerEnvironment(EnvironmentClass made) {
        registerEnvironmentDouble(made, environmentMakers);
    }

    void registerRecordingMaker(MaterialClass made) {
        const bool emits = made >= MaterialClass::EmitterArea && made <= MaterialClass::EmitterIes;
        MaterialMaker maker;
        maker.make = [made, emits](const vessa_sdk::Node&) -> std::unique_ptr<Material> {
            if (emits) return std::make_unique<EmitterDouble>(made);
            return std::make_unique<PreparedMaterial>(made);
        };
        maker.update = [emits](Material& material, const MaterialUpdate&) {
            if (emits)
                static_cast<EmitterDouble&>(material).drivenBy.push_back(
                    material.node.name().buf());
            else
                ++asDouble(&material).refreshes;
            return true;
        };
        recordingMakers.push_back(std::make_unique<ScopedMaterialMaker>(made, std::move(maker)));
    }

    vessa_sdk::Node create(const char* type, const char* name) {
        vessa_sdk::Node made = sdk.createNode(type, name);
        EXPECT_TRUE(made) << type;
        return made;
    }
    // A node of the type, with its solar frame computed when it has one.
    vessa_sdk::Node solar(const char* type, const char* name) {
        vessa_sdk::Node made = create(type, name);
        if (made.isTypeOf("solarContext")) {
            EXPECT_TRUE(made.nodePrep()) << type;
        }
        return made;
    }
    void setSetting(const char* input, const vessa_sdk::Node& value) {
        vessa_sdk::Input setting = sdk.settings(true).input(input);
        setting = value;
    }
    // Stores the override unchecked, as a scene file is read: references may form loops.
    static void setOverride(vessa_sdk::Node dome, const char* slot, const vessa_sdk::Node& value) {
        vessa_sdk::Input held = dome.input("overrides").createInput(slot, vessa_sdk::AttrType_Node);
        vessa_sdk::impl::Value stored(vessa_sdk::AttrType_Node);
        stored.setNode(const_cast<vessa_sdk::interfaces::INode*>(value.impl()));
        ASSERT_TRUE(static_cast<vessa_sdk::impl::Input*>(held.impl())->assignValue(stored));
    }

    EnvironmentSet& set(int slot) { return scene->environmentState.environmentSets[slot]; }
    Environment* served(int slot) { return scene->environmentState.environments[slot]; }
    Instance* reserved(uint32 position) { return scene->instances[position]; }
    bool setup(const vessa_sdk::Node& environment, const UpdateFlags& flags = {}) {
        return scene->setupEnvironment(scene->environmentState, sdk, environment,
                                       scene->sunNode(sdk), flags);
    }
};

}  // namespace qm::vessa::testing
