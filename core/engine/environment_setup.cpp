#include <algorithm>
#include <vector>

#include "core/engine/engine_scene.h"
#include "core/engine/environment_makers.h"
#include "core/engine/path_instances.h"
#include "core/engine/render_world_flags.h"
#include "corelib/log.h"

namespace qm::vessa {

namespace {

constexpr const char* kSlotNames[EnvironmentState::kSlots] = {"background", "illumination",
                                                              "reflection", "refraction"};

// Logs that the environment `name` needs a class this build does not have.
void logEnvironmentUnavailable(const char* name) {
    logError("Cannot set up environment '%s': environments are not available in this build.", name);
}

constexpr uint32 imagePosition(int slot) {
    return uint32(2 + 2 * slot);
}
constexpr uint32 sunPosition(int slot) {
    return uint32(3 + 2 * slot);
}

// The node the dome's override input of the slot holds; null when the dome has no such input
// (asking for a missing one would add it).
vessa_sdk::Node overrideOf(const vessa_sdk::Node& dome, const char* slotName) {
    if (!dome.hasInput("overrides")) return vessa_sdk::Node();
    const vessa_sdk::Input overrides = dome.input("overrides");
    if (!overrides.hasInput(slotName, vessa_sdk::AttrType_Node)) return vessa_sdk::Node();
    return overrides.input(slotName).asNode(false);
}

// The render flags every environment instance is placed with: those of a path without parent,
// visible and with its material.
uint32 environmentInstanceFlags() {
    return readRenderFlags(vessa_sdk::Node(), 1, true);
}

// The slot's environment of the class, made on first use, re-read from `update`. Null, logged
// with `name`, when the class is not available; null when the re-read fails (it says why).
Environment* refreshEnvironment(std::unique_ptr<Environment>& held,
                                EnvironmentClass environmentClass, const EnvironmentUpdate& update,
                                const char* name) {
    if (!held) held = makeEnvironment(environmentClass);
    const EnvironmentMaker maker = environmentMaker(environmentClass);
    if (!held || !maker.update) {
        logEnvironmentUnavailable(name);
        return nullptr;
    }
    if (!maker.update(*held, update)) return nullptr;
    held->node = update.node;
    return held.get();
}

// The set's directional emitter, made on first use; null when the class is not available.
Emitter* sunEmitter(EnvironmentSet& set) {
    if (set.sun) return set.sun.get();
    const MaterialMaker maker = materialMaker(MaterialClass::EmitterDirectional);
    if (!maker.make || !maker.update) return nullptr;
    std::unique_ptr<Material> made = maker.make(vessa_sdk::Node());
    // Only an emitter can carry the world measures the sun is prepared with.
    if (!dynamic_cast<Emitter*>(made.get())) return nullptr;
    set.sun.reset(static_cast<Emitter*>(made.release()));
    set.sun->kindFlags |= Material::kKeepOnClear;
    return set.sun.get();
}

// The sun's placement: the solar frame in the instance's transposed storage, no translation.
math::Mat4d sunTransform(const math::Mat3& frame) {
    math::Mat4d transform = math::Mat4d::scale(1, 1, 1);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) transform.m[4 * i + j] = frame.m[3 * j + i];
    return transform;
}

}  // namespace

EnvironmentChoice resolveEnvironmentOverride(const vessa_sdk::Node& environment,
                                             const char* slotName) {
    vessa_sdk::Node current = environment;
    std::vector<vessa_sdk::Node> visited;
    while (current.isTypeOf("imageDome")) {
        visited.push_back(current);
        vessa_sdk::Node next = overrideOf(current, slotName);
        if (!next.isTypeOf("environment")) break;
        // A chain back to a dome already passed would never end: the repeated dome serves.
        if (std::find(visited.begin(), visited.end(), next) != visited.end()) {
            logWarning("Environment override cycle at '%s'.", next.name().buf());
            current = next;
            break;
        }
        current = next;
    }
    EnvironmentChoice choice{current, vessa_sdk::Node()};
    if (current.isTypeOf("imageDome")) {
        // An override that is itself an environment only ends up here through a cycle; the dome
        // then shows its own image.
        vessa_sdk::Node image = overrideOf(current, slotName);
        if (!image.isTypeOf("environment")) choice.override = image;
    }
    return choice;
}

vessa_sdk::Node Scene::sunNode(vessa_sdk::Scene scene) const {
    vessa_sdk::Node sun = scene.sun();
    return sun.isTypeOf("sun") ? sun : vessa_sdk::Node();
}

bool Scene::setupEnvironment(EnvironmentState& state, vessa_sdk::Scene scene,
                             const vessa_sdk::Node& environment, const vessa_sdk::Node& sun,
                             const UpdateFlags& flags) {
    state.environmentNode = environment;
    for (EnvironmentSet& set : state.environmentSets) set.sunInstance = set.iblInstance = nullptr;
    releaseImageInstances();
    releaseSunInstances();

    const bool imageDome = environment.isTypeOf("imageDome");
    std::array<Environment*, EnvironmentState::kSlots> served{};
    for (int slot = 0; slot < EnvironmentState::kSlots; ++slot) {
        const EnvironmentChoice choice =
            imageDome ? resolveEnvironmentOverride(environment, kSlotNames[slot])
                      : EnvironmentChoice{environment, vessa_sdk::Node()};
        served[slot] = buildEnvironmentSlot(state, choice, slot, sun);
        if (!served[slot]) return false;
    }
    assignEnvironmentSlots(scene, served, flags);

    for (int slot : {0, 2, 3})
        for (uint32 position : {imagePosition(slot), sunPosition(slot)})
            if (position < instances.size() && instances[position])
                instances[position]->flags |= kInstanceEnvironmentLight;
    return true;
}

bool Scene::resetEnvironment(vessa_sdk::Scene scene, const UpdateFlags& flags) {
    return setupEnvironment(environmentState, scene, vessa_sdk::Node(), vessa_sdk::Node(), flags);
}

Environment* Scene::buildEnvironmentSlot(EnvironmentState& state, const EnvironmentChoice& choice,
                                         int slot, const vessa_sdk::Node& sun) {
    EnvironmentSet& set = state.environmentSets[slot];
    const vessa_sdk::Node& environment = choice.environment;
    const String name = environment ? environment.name() : String("default");

    Environment* served = nullptr;
    if (environment.isTypeOf("colorDome") || (!environment && !choice.override)) {
        served = refreshEnvironment(set.colorDome, EnvironmentClass::ColorDome,
                                    EnvironmentUpdate{environment, {}, nullptr, slot}, name.buf());
    } else if (environment.isTypeOf("skyDome")) {
        served = refreshEnvironment(set.sky, EnvironmentClass::HosekSky,
                                    EnvironmentUpdate{environment, {}, nullptr, slot}, name.buf());
    } else {
        served = refreshEnvironment(
            set.ibl, EnvironmentClass::Ibl,
            EnvironmentUpdate{environment, choice.override, &state.iblBuffers, slot}, name.buf());
        if (served) {
            const EnvironmentMaker maker = environmentMaker(EnvironmentClass::Ibl);
            Emitter* image = maker.imageEmitter ? maker.imageEmitter(*served) : nullptr;
            Intersector* map = maker.imageSurface ? maker.imageSurface(*served) : nullptr;
            if (image && map)
                set.iblInstance = placeFixedInstance(imagePosition(slot), vessa_sdk::Path(), 0, map,
                                                     math::Mat4d::scale(1, 1, 1), image, {},
                                                     environmentInstanceFlags());
            else
                releaseReservedInstance(imagePosition(slot));
        }
    }
    if (!served) return nullptr;

    const vessa_sdk::Node driving = sun.isTypeOf("sun") ? sun : environment;
    if (!driving.isTypeOf("solarContext")) {
        set.sunDisk.setRadius(0);
        set.sunDisk.node = vessa_sdk::Node();
        set.sunInstance = nullptr;
        releaseReservedInstance(sunPosition(slot));
        return served;
    }
    Emitter* emitter = sunEmitter(set);
    if (!emitter) {
        logEnvironmentUnavailable(driving.name().buf());
        return nullptr;
    }
    set.sunDisk.setRadius(1);
    set.sunDisk.node = driving;
    const math::Mat3 frame = driving.output("outXform").asMat3();
    set.sunInstance =
        placeFixedInstance(sunPosition(slot), vessa_sdk::Path(), 0, &set.sunDisk,
                           sunTransform(frame), emitter, {}, environmentInstanceFlags());
    return served;
}

void Scene::assignEnvironmentSlots(vessa_sdk::Scene scene,
                                   const std::array<Environment*, EnvironmentState::kSlots>& served,
                                   const UpdateFlags& flags) {
    const vessa_sdk::Node sun = sunNode(scene);
    for (int slot = 0; slot < EnvironmentState::kSlots; ++slot) {
        Environment*& current = environmentState.environments[slot];
        EnvironmentSet& set = environmentState.environmentSets[slot];
        // A slot keeps its environment object when one sky replaces another: its sun must
        // follow the new sky all the same.
        const bool sameDriver = !set.sun || set.sun->node == set.sunDriver(sun, served[slot]);
        if (!flags.has(UpdateFlag::Sun) && current == served[slot] && sameDriver) continue;
        current = served[slot];
        set.updateSun(sun, served[slot]);
    }
}

vessa_sdk::Node EnvironmentSet::sunDriver(const vessa_sdk::Node& sunNode,
                                          Environment* environment) const {
    if (sunNode) return sunNode;
    if (environment && environment == sky.get()) return sky->node;
    return vessa_sdk::Node();
}

void EnvironmentSet::updateSun(const vessa_sdk::Node& sunNode, Environment* environment) {
    const vessa_sdk::Node driving = sunDriver(sunNode, environment);
    sunSky = driving ? environment : nullptr;
    // Without an emitter class there is no sun to switch; the setup has said so already.
    if (!sun) return;
    const MaterialMaker maker = materialMaker(MaterialClass::EmitterDirectional);
    sun->node = driving;
    if (maker.update) maker.update(*sun, MaterialUpdate{});
}

bool Scene::updateEnvironment(UpdateFlags* flags, const vessa_sdk::PathVector& visiblePaths) {
    const vessa_sdk::Node environment = sdkScene.environment();
    const vessa_sdk::Node sun = sunNode(sdkScene);
    const UpdateFlags none;
    const UpdateFlags& raised = flags ? *flags : none;
    if (!setupEnvironment(environmentState, sdkScene, environment, sun, raised)) return false;
    if (environment) return true;
    if (!sun) {
        const bool emits =
            std::any_of(visiblePaths.begin(), visiblePaths.end(), [](const vessa_sdk::Path& path) {
                return path.leaf().isTypeOf("light") || path.material().isTypeOf("emitter");
            });
        if (!emits) logWarning("Rendering with no emitters or environment.");
    }
    return resetEnvironment(sdkScene, raised);
}

void Scene::releaseReservedInstance(uint32 position) {
    if (position >= instances.size()) return;
    delete std::exchange(instances[position], nullptr);
}

void Scene::releaseImageInstances() {
    for (int slot = 0; slot < EnvironmentState::kSlots; ++slot)
        releaseReservedInstance(imagePosition(slot));
}

void Scene::releaseSunInstances() {
    for (int slot = 0; slot < EnvironmentState::kSlots; ++slot)
        releaseReservedInstance(sunPosition(slot));
}

}  // namespace qm::vessa
