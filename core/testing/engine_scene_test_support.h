// Doubles for the tests of the engine scene: materials that count their refreshes and deletions,
// made by makers registered for every material class, and a scene document with the material
// types the factory tells apart.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/engine/engine_scene.h"
#include "corelib/test_support.h"

namespace qm::vessa::testing {

struct MaterialDouble : Material {
    explicit MaterialDouble(MaterialClass made) : madeAs(made) {}
    ~MaterialDouble() override { ++deletions(); }
    void prepare() override {}

    static int& deletions() {
        static int count = 0;
        return count;
    }

    MaterialClass madeAs;
    int refreshes = 0;
    math::Vec3f colour{-1, -1, -1};
};

inline MaterialDouble& asDouble(Material* material) {
    return *static_cast<MaterialDouble*>(material);
}

// What the smart nodes of a test name, by smart node name.
inline std::map<std::string, std::string>& smartTargets() {
    static std::map<std::string, std::string> targets;
    return targets;
}

inline String testSmartTarget(const vessa_sdk::Node& smartNode) {
    const auto found = smartTargets().find(smartNode.name().buf());
    return found == smartTargets().end() ? String() : String(found->second.c_str());
}

constexpr const char* kMaterialTypes = R"({
    "node": {"abstract": true},
    "material": {"abstract": true},
    "smart": {"abstract": true, "outputs": {"outNode": {"type": "string"}}},
    "conductor": {"bases": ["material"]},
    "dielectric": {"bases": ["material"]},
    "sheet": {"bases": ["material"]},
    "emitter": {"bases": ["material"]},
    "directionalLight": {"bases": ["material"]},
    "sunLamp": {"bases": ["directionalLight"]},
    "lambert": {"bases": ["material"]},
    "oddMaterial": {"bases": ["material"]},
    "smartMaterial": {"bases": ["smart", "material"]},
    "plainNode": {}
})";

// An engine scene over a document of the material types, with the makers `makerChoice` asks for
// before SetUp: doubles for every class; none, for a fixture that registers its own; or an
// empty maker over every class, hiding the library's own, so that no class is available.
struct EngineSceneFixture : ::testing::Test {
    static constexpr uint64 kClassCount = uint64(MaterialClass::Shadow) + 1;

    vessa_sdk::Scene document;
    std::vector<std::unique_ptr<ScopedMaterialMaker>> makers;
    std::unique_ptr<Scene> scene;
    enum class MakerChoice { Doubles, Own, Hidden };
    MakerChoice makerChoice = MakerChoice::Doubles;
    bool refreshSucceeds = true;

    void SetUp() override {
        ASSERT_TRUE(document.parseDefs(kMaterialTypes));
        if (makerChoice == MakerChoice::Doubles)
            for (uint64 k = 0; k < kClassCount; ++k) registerMaker(MaterialClass(k));
        else if (makerChoice == MakerChoice::Hidden)
            hideMakers();
        scene = std::make_unique<Scene>();
        scene->smartTarget = &testSmartTarget;
        smartTargets().clear();
    }
    void TearDown() override {
        scene.reset();
        makers.clear();
    }

    // An empty maker over every class in place of the registered ones.
    void hideMakers() {
        makers.clear();
        for (uint64 k = 0; k < kClassCount; ++k)
            makers.push_back(
                std::make_unique<ScopedMaterialMaker>(MaterialClass(k), MaterialMaker()));
    }
    void registerMaker(MaterialClass materialClass) {
        MaterialMaker maker;
        maker.make = [materialClass](const vessa_sdk::Node&) {
            return std::make_unique<MaterialDouble>(materialClass);
        };
        maker.update = [this](Material& material, const MaterialUpdate& update) {
            ++asDouble(&material).refreshes;
            asDouble(&material).colour = update.fallbackColour;
            return refreshSucceeds;
        };
        makers.push_back(std::make_unique<ScopedMaterialMaker>(materialClass, std::move(maker)));
    }
    vessa_sdk::Node node(const char* type, const char* name) {
        return document.createNode(type, name);
    }
    // Runs `action` and answers what it logged.
    template <class Action>
    static std::string logOf(Action&& action) {
        return qm::testing::consoleOutputOf(std::forward<Action>(action));
    }
};

}  // namespace qm::vessa::testing
