// The medium stacks driven by scripted hit sequences over instances and materials of a real
// scene: which hits are real interfaces, which medium the path is in and which lies beyond after
// each hit, what a boolean cutter does to the surfaces within it, what a full stack refuses, and
// the shadow paths' copy with its transmission estimate.
#include "core/solvers/korvel/medium_stack.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/camera/path_eval_ctx.h"
#include "core/engine/path_instances.h"
#include "core/materials/material_boolean.h"
#include "core/materials/material_lambert.h"
#include "core/materials/material_std.h"
#include "core/materials/material_volumetric.h"
#include "core/solvers/korvel/korvel_statistics.h"
#include "core/solvers/korvel/path_slot.h"
#include "core/testing/shading_hit_test_support.h"
#include "core/world/instance.h"
#include "sdk/api/scene_handle.h"

namespace qm::vessa {
namespace {

// One hit of a script: the surface hit, whether the path crosses it when it is real, and what
// the stack must say: the hit is real, the media the path is in and beyond afterwards ("" for the
// outside) and, when given, the material the hit is shaded with.
struct Step {
    const char* hit;
    bool cross;
    bool real;
    const char* current;
    const char* previous;
    const char* material = nullptr;
};

struct Script {
    const char* what;
    std::vector<const char*> camera;  // the objects the camera sits in, in order
    std::vector<Step> steps;
    uint64 refused = 0;  // media the full stack refused
};

struct MediumStacks : ::testing::Test {
    vessa_sdk::Scene sdk;
    std::map<std::string, std::unique_ptr<Material>> materials;
    std::map<std::string, std::unique_ptr<Instance>> instances;
    std::map<std::string, std::vector<float>> indices;  // each object's interface indices
    korvel::cpu::PathRecord slot{};
    korvel::cpu::KorvelStatistics statistics;

    void SetUp() override {
        ASSERT_TRUE(sdk.loadDefs("load-core-nodes-only"));
        vessa_sdk::Node glass = sdk.createNode("dielectric");
        glass.input("priority").setInt(0);
        add("glass", std::make_unique<MaterialStd>(glass));
        vessa_sdk::Node water = sdk.createNode("dielectric");
        water.input("priority").setInt(0);
        water.input("ior").setReal(1.33);
        add("water", std::make_unique<MaterialStd>(water));
        vessa_sdk::Node ice = sdk.createNode("dielectric");
        ice.input("autoBoolean").setBool(true);
        add("ice", std::make_unique<MaterialStd>(ice));
        add("fog", std::make_unique<MaterialVolumetric>(sdk.createNode("volumetricMaterial")));
        add("wall", std::make_unique<MaterialLambert>(sdk.createNode("lambert")));
        add("cutter", std::make_unique<MaterialBoolean>(vessa_sdk::Node()));
        for (auto& [name, material] : materials) material->prepare();

        place("glass", "glass", 1.5f);
        place("glass2", "glass", 1.5f);
        place("water", "water", 1.33f);
        place("ice", "ice", 1.31f);
        place("fog", "fog", 1);
        place("wall", "wall", 1);
        place("remover", "cutter", 1, "remove");
        place("subtracter", "cutter", 1, "subtract");
        place("painted subtracter", "wall", 1, "subtract", true);
        place("cutter", "cutter", 1, "cut");
        place("painted cutter", "glass", 1, "cut", true);
        for (int k = 1; k <= 8; ++k) place("sphere" + std::to_string(k), "wall", 1);

        slot.media.booleanMaterial = materials.at("cutter").get();
        slot.media.refusedEntries = &statistics.refusedMediumEntries;
    }

    void add(const std::string& name, std::unique_ptr<Material> material) {
        materials[name] = std::move(material);
    }
    // An instance of the material with the render flags a "renderFlags" node of that boolean
    // mode gives.
    void place(const std::string& name, const char* material, float index,
               const char* boolean = "none", bool hasMaterial = false) {
        vessa_sdk::Node parent = sdk.createNode("xform");
        vessa_sdk::Node flags = sdk.createNode("renderFlags");
        flags.input("boolean").setString(boolean);
        parent.input("renderFlags").setNode(flags);
        const uint32 word = readRenderFlags(parent, 1, hasMaterial);
        instances[name] = std::make_unique<Instance>(
            uint32(instances.size()), vessa_sdk::Path(), 0, nullptr, math::Mat4d::scale(1, 1, 1),
            materials.at(material).get(), PartMaterialMap(), word);
        indices[name] = std::vector<float>(8, index);
    }

    const Instance* instance(const std::string& name) const {
        return name.empty() ? nullptr : instances.at(name).get();
    }
    std::string nameOf(const Instance* object) const {
        for (const auto& [name, placed] : instances)
            if (placed.get() == object) return name;
        return "";
    }
    std::string nameOf(const Material* material) const {
        for (const auto& [name, made] : materials)
            if (made.get() == material) return name;
        return "none";
    }
    // Sets the slot's hit to the object, as the path stages do before classifying it.
    MediumHit& hitOn(const std::string& name, uint64 id) {
        MediumHit& hit = slot.mediumHit;
        hit = MediumHit();
        hit.instance = instance(name);
        hit.material = hit.instance->material;
        hit.hitIds = id;
        hit.hitId2 = uint32(id);
        hit.interfaceIndices = indices.at(name).data();
        return hit;
    }
    const WavelengthSet& wavelengths() const { return testing::builtWavelengthSets()[0]; }
};

TEST_F(MediumStacks, ScriptedHitsKeepTheMediaInOrder) {
    const std::vector<Script> scripts = {
        {"from the outside every hit is real",
         {},
         {{"wall", false, true, "", ""},
          {"glass", false, true, "", ""},
          {"fog", false, true, "", ""},
          {"painted subtracter", false, true, "", "", "cutter"}}},
        {"a glass reaching into fog",
         {},
         {{"glass", true, true, "glass", ""},
          // The fog ranks below glass: its boundary is ignored and recorded beyond the glass.
          {"fog", false, false, "glass", "fog"},
          // Leaving glass into a volume keeps the glass's own material at the surface.
          {"glass", true, true, "fog", "", "glass"},
          {"fog", true, true, "", ""}}},
        {"a glass inside fog",
         {},
         {{"fog", true, true, "fog", ""},
          {"glass", true, true, "glass", "fog"},
          {"glass", true, true, "fog", "", "glass"},
          {"fog", true, true, "", ""}}},
        {"two overlapping glasses of equal priority",
         {},
         {{"glass", true, true, "glass", ""},
          {"glass2", true, true, "glass2", "glass"},
          // The first glass ends inside the second: that surface is no interface.
          {"glass", false, false, "glass2", ""},
          {"glass2", true, true, "", ""}}},
        {"ice in water",
         {},
         {{"water", true, true, "water", ""},
          // An auto-boolean dielectric takes precedence and carves its inside out of the water.
          {"ice", true, true, "ice", "water"},
          {"ice", true, true, "water", ""},
          {"water", true, true, "", ""}}},
        {"ice reaching into water",
         {},
         {{"ice", true, true, "ice", ""},
          {"water", false, false, "ice", "water"},
          // Leaving the ice into water it never entered through its surface: the path stays,
          // and the next hit is shaded with the water's material.
          {"ice", true, true, "ice", "water"},
          {"water", false, true, "ice", "water", "water"}}},
        {"a remove cutter hides what is in it",
         {},
         {{"remover", true, true, "remover", "", "cutter"},
          {"wall", false, false, "remover", ""},
          {"glass", false, false, "remover", ""},
          {"remover", true, true, "", "", "cutter"}}},
        {"a subtract cutter inside a wall",
         {},
         {{"wall", true, true, "wall", ""},
          {"subtracter", true, true, "subtracter", "wall", "cutter"},
          // The wall ends within the cutter: its surface there is hidden, and the path is no
          // longer in the wall.
          {"wall", false, false, "subtracter", ""},
          {"subtracter", true, true, "", "", "cutter"}}},
        {"a subtract cutter carving into a wall",
         {},
         {{"subtracter", true, true, "subtracter", "", "cutter"},
          // The wall's face within the cutter is hidden, the wall recorded beyond it.
          {"wall", false, false, "subtracter", "wall"},
          // Leaving the cutter inside the wall shows the wall's material there.
          {"subtracter", false, true, "subtracter", "wall", "wall"}}},
        {"a cutter with its own material carving into a wall",
         {},
         {{"painted subtracter", true, true, "painted subtracter", "", "cutter"},
          {"wall", false, false, "painted subtracter", "wall"},
          // A subtracter of its own material keeps it, a cutter takes the wall's.
          {"painted subtracter", false, true, "painted subtracter", "wall", "wall"}}},
        {"a cut of its own material",
         {},
         {{"painted cutter", true, true, "painted cutter", "", "cutter"},
          {"wall", false, false, "painted cutter", "wall"},
          {"painted cutter", false, true, "painted cutter", "wall", "wall"}}},
        {"a camera inside glass inside fog",
         {"fog", "glass"},
         {{"glass", true, true, "fog", "", "glass"}, {"fog", true, true, "", ""}}},
        {"eight nested spheres",
         {},
         {{"sphere1", true, true, "sphere1", ""},
          {"sphere2", true, true, "sphere2", "sphere1"},
          {"sphere3", true, true, "sphere3", "sphere2"},
          {"sphere4", true, true, "sphere4", "sphere3"},
          {"sphere5", true, true, "sphere5", "sphere4"},
          {"sphere6", true, true, "sphere6", "sphere5"},
          {"sphere7", true, true, "sphere7", "sphere6"},
          // With the outside the stack holds eight media: the eighth sphere is refused.
          {"sphere8", true, true, "sphere7", "sphere6"},
          {"sphere8", true, true, "sphere7", "sphere6"},
          {"sphere7", true, true, "sphere6", "sphere5"},
          {"sphere6", true, true, "sphere5", "sphere4"},
          {"sphere5", true, true, "sphere4", "sphere3"},
          {"sphere4", true, true, "sphere3", "sphere2"},
          {"sphere3", true, true, "sphere2", "sphere1"},
          {"sphere2", true, true, "sphere1", ""},
          {"sphere1", true, true, "", ""}},
         2},
    };
    for (const Script& script : scripts) {
        SCOPED_TRACE(script.what);
        MediumStack& media = slot.media;
        media.startOutside();
        statistics.reset();
        for (const char* object : script.camera)
            media.enterCameraMedium(*instances.at(object), wavelengths());
        uint64 id = 1;
        for (const Step& step : script.steps) {
            SCOPED_TRACE(std::string("hit ") + std::to_string(id) + " on " + step.hit);
            MediumHit& hit = hitOn(step.hit, id++);
            const bool real = media.classifyHit(hit);
            EXPECT_EQ(real, step.real);
            if (step.material) EXPECT_EQ(nameOf(hit.material), step.material);
            if (real && step.cross) media.crossSurface(hit, MediumSource());
            ASSERT_LT(media.current, MediumStack::kEntries);
            ASSERT_LT(media.previous, MediumStack::kEntries);
            ASSERT_LE(media.count, MediumStack::kEntries);
            EXPECT_EQ(nameOf(media.entries[media.current].instance), step.current);
            EXPECT_EQ(nameOf(media.entries[media.previous].instance), step.previous);
        }
        EXPECT_EQ(statistics.refusedMediumEntries.load(), script.refused);
    }
}

TEST_F(MediumStacks, CameraMediaComeFromTheMaterials) {
    MediumStack& media = slot.media;
    media.startOutside();
    media.enterCameraMedium(*instances.at("fog"), wavelengths());
    media.enterCameraMedium(*instances.at("remover"), wavelengths());
    ASSERT_EQ(media.count, 3u);
    const MediumRecord& fog = media.entries[1];
    EXPECT_EQ(fog.flags, 387);
    MediumRecord expected;
    PathEvalCtx ctx;
    materials.at("fog")->interiorMedium(expected, ctx, wavelengths());
    for (int j = 0; j < 8; ++j) EXPECT_EQ(fog.extinction[j], expected.extinction[j]);
    // A cutter's entry keeps its boolean mode beside what its material reports.
    EXPECT_EQ(media.entries[2].flags,
              MediumRecord::kInUse | MediumRecord::kEntered | MediumRecord::kRemoveBoolean);
    EXPECT_EQ(media.entries[2].indices[7], 1);
    EXPECT_EQ(media.current, 2);
    EXPECT_EQ(media.previous, 1);
}

TEST_F(MediumStacks, CrossingTakesTheMediumSource) {
    MediumStack& media = slot.media;
    media.startOutside();
    const float extinction[8] = {2, 2, 2, 2, 4, 4, 4, 0};
    const float scattering[8] = {1, 1, 1, 1, 1, 1, 1, 0};
    MediumHit& hit = hitOn("glass", 7);
    ASSERT_TRUE(media.classifyHit(hit));
    media.crossSurface(hit, MediumSource{extinction, scattering, 0.3f, 1});
    const MediumRecord& glass = media.entries[media.current];
    EXPECT_EQ(glass.flags, MediumRecord::kInUse | MediumRecord::kEntered |
                               MediumRecord::kHasExtinction | MediumRecord::kHasScattering |
                               MediumRecord::kRandomWalk);
    EXPECT_EQ(glass.hitIds, 7u);
    EXPECT_EQ(glass.indices[0], 1.5f);
    EXPECT_EQ(glass.albedo[0], 0.5f);
    EXPECT_EQ(glass.albedo[4], 0.25f);
    EXPECT_EQ(glass.albedo[7], 0);
    EXPECT_FLOAT_EQ(glass.anisotropy, 0.3f);

    // The same interface twice is no new medium.
    hit.interfaceIndices = glass.indices;
    hit.instance = instance("glass2");
    media.crossSurface(hit, MediumSource());
    EXPECT_EQ(nameOf(media.entries[media.current].instance), "glass");

    // Only an extinction: no scattering is claimed.
    hitOn("glass", 8);
    media.crossSurface(slot.mediumHit, MediumSource());
    hitOn("water", 9);
    media.crossSurface(slot.mediumHit, MediumSource{extinction, nullptr, 0, 0});
    EXPECT_EQ(media.entries[media.current].flags,
              MediumRecord::kInUse | MediumRecord::kEntered | MediumRecord::kHasExtinction);
}

TEST_F(MediumStacks, EntriesAreFoundRankedAndReused) {
    MediumStack& media = slot.media;
    media.startOutside();
    EXPECT_EQ(media.find(instance("glass")), MediumStack::kNone);
    EXPECT_EQ(media.find(nullptr), MediumStack::kNone);
    EXPECT_EQ(media.nextPrevious(), 0);
    for (const char* name : {"fog", "glass", "glass2", "wall"}) {
        const uint8 entry = media.allocate();
        media.setEntry(entry, instance(name), instance(name)->material, 0, 0, false);
    }
    EXPECT_EQ(media.find(instance("glass2")), 3);
    media.current = 4;
    // Glass, glass2 and the wall share priority 0: the tie goes to the higher index.
    EXPECT_EQ(media.nextPrevious(), 3);
    media.entries[3].flags = 0;
    EXPECT_EQ(media.nextPrevious(), 2);
    EXPECT_EQ(media.find(instance("glass2")), MediumStack::kNone);
    // A full stack reuses the first free entry.
    for (int k = 5; k < 8; ++k) EXPECT_EQ(media.allocate(), k);
    EXPECT_EQ(media.allocate(), 3);
    EXPECT_EQ(media.allocate(), MediumStack::kNone);
    EXPECT_EQ(statistics.refusedMediumEntries.load(), 1u);
}

TEST_F(MediumStacks, LightStackCopiesThePathsMedia) {
    MediumStack& media = slot.media;
    media.startOutside();
    media.enterCameraMedium(*instances.at("fog"), wavelengths());
    MediumHit& hit = hitOn("glass", 3);
    ASSERT_TRUE(media.classifyHit(hit));
    // The hit's interface was crossed already: the copy is the path's media alone.
    hit.interfaceFlags = MediumStack::kCrossedInterface;
    LightMediumStack& light = slot.lightMedia;
    PathEvalCtx ctx;
    light.copyFrom(media, hit, ctx, wavelengths());
    light.transmission = 1;
    light.crossings = 0;
    light.booleanId = -1;
    EXPECT_EQ(light.count, 2u);
    EXPECT_EQ(light.current, 1);
    EXPECT_EQ(light.previous, 0);
    EXPECT_EQ(light.entries[1].instance, instance("fog"));
    EXPECT_EQ(light.entries[1].flags, 387);
    EXPECT_EQ(light.entries[1].extinction[2], media.entries[1].extinction[2]);
    EXPECT_EQ(light.hitInstance, instance("glass"));
    EXPECT_EQ(light.transmissionFactor(math::Vec3f(0, 0, 1)), 1);

    // Crossing into the glass asks it for its indices and attenuation.
    ASSERT_TRUE(
        light.classifyHit(instance("glass"), instance("glass")->material, media.booleanMaterial));
    ASSERT_TRUE(light.crossSurface(ctx, wavelengths(), math::Vec3f(0, 0, 1), 2, 0, false));
    const LightMediumEntry& glass = light.entries[light.current];
    EXPECT_EQ(glass.instance, instance("glass"));
    float want[8], around[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    ASSERT_TRUE(instance("glass")->material->ior(want, around, ctx, wavelengths()));
    EXPECT_EQ(glass.indices[0], want[0]);
    EXPECT_GT(glass.indices[0], 1.4f);
    EXPECT_EQ(light.previous, 1);

    // Leaving the glass finds the fog it was entered from; a thin clear surface would have
    // recorded both crossings.
    const Material& glassMaterial = *instance("glass")->material;
    const uint32 refractions =
        (glassMaterial.kindFlags & Material::kClearThin) && glassMaterial.transparency(ctx) > 0 ? 2
                                                                                                : 0;
    ASSERT_TRUE(light.classifyHit(instance("glass"), &glassMaterial, media.booleanMaterial));
    EXPECT_TRUE(light.crossSurface(ctx, wavelengths(), math::Vec3f(0, 0, 1), 1, 0, false));
    EXPECT_EQ(light.entries[light.current].instance, instance("fog"));
    EXPECT_EQ(light.previous, 0);
    EXPECT_EQ(light.crossings, refractions);

    // Back in the glass, the fog's boundary is no interface: the fog ends within the glass.
    ASSERT_TRUE(light.classifyHit(instance("glass"), &glassMaterial, media.booleanMaterial));
    ASSERT_TRUE(light.crossSurface(ctx, wavelengths(), math::Vec3f(0, 0, 1), 1, 0, false));
    EXPECT_FALSE(
        light.classifyHit(instance("fog"), instance("fog")->material, media.booleanMaterial));
    EXPECT_EQ(light.find(instance("fog")), MediumStack::kNone);
    EXPECT_EQ(light.previous, 0);
    // A cutter always is one.
    EXPECT_TRUE(light.classifyHit(instance("remover"), instance("remover")->material,
                                  media.booleanMaterial));
    EXPECT_EQ(light.hitMaterial, media.booleanMaterial);
}

TEST_F(MediumStacks, LightStackTracksRefractionsAndCutters) {
    LightMediumStack& light = slot.lightMedia;
    light.transmission = 1;
    light.crossings = 0;
    light.booleanId = -1;
    const math::Vec3f up(0, 0, 1), across(1, 0, 0);
    light.recordRefraction(up, 1.5f, 1.0f);
    EXPECT_NEAR(light.transmission, -0.6667f, 1e-4);
    EXPECT_EQ(light.crossings, 1u);
    EXPECT_FLOAT_EQ(light.transmissionFactor(up), 1);
    EXPECT_FLOAT_EQ(light.transmissionFactor(across), 0);

    struct Row {
        float firstLeft, firstEntered, left, entered;
        math::Vec3f second;
        float want;
    };
    // Closed forms: v = min(1000 |cos|, 1), blended toward 1 above the ratio 50/51.
    for (const Row& row : {
             Row{1.5f, 1.0f, 1.5f, 1.0f, up, 1},
             Row{1.5f, 1.0f, 1.5f, 1.0f, {1, 0, 0.0005f}, 0.5f},
             Row{1.5f, 1.0f, 1.0f, 0.99f, across, (0.99f - 0.98039216f) * 51.000004f},
             Row{1.0f, 1.5f, 1.0f, 1.5f, across, 1},
             Row{1.0f, 1.5f, 1.5f, 1.0f, across, 0},
         }) {
        light.transmission = 1;
        light.crossings = 0;
        light.recordRefraction(across, row.firstLeft, row.firstEntered);
        light.refractionDir = {0, 0, 1};
        light.recordRefraction(row.second, row.left, row.entered);
        EXPECT_NEAR(light.transmission, row.want, 1e-4) << row.left << " " << row.entered;
        EXPECT_EQ(light.crossings, 2u);
    }
    // An index that is none leaves the estimate alone.
    light.transmission = 0.25f;
    light.recordRefraction(up, 0, 1.5f);
    EXPECT_EQ(light.transmission, 0.25f);

    const Instance& cutter = *instances.at("cutter");
    EXPECT_TRUE(light.toggleBooleanId(*instances.at("wall")));
    EXPECT_FALSE(light.toggleBooleanId(cutter));
    EXPECT_EQ(light.booleanId, int32(cutter.index));
    EXPECT_FALSE(light.toggleBooleanId(*instances.at("remover")));
    EXPECT_EQ(light.booleanId, int32(instances.at("remover")->index));
    EXPECT_FALSE(light.toggleBooleanId(*instances.at("remover")));
    EXPECT_EQ(light.booleanId, -1);
}

}  // namespace
}  // namespace qm::vessa
