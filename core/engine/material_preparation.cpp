#include <cmath>
#include <deque>
#include <numbers>

#include "core/engine/engine_scene.h"
#include "corelib/pcg_rng.h"

namespace qm::vessa {

namespace {

// Areas and their inverses below the smallest float the light code divides by count as none.
constexpr float kSmallestArea = 1e-24f;

// A stable colour for a material that has none, drawn from its node's name so that it stays
// the same across renders.
void chooseDisplayColor(Material& material) {
    math::RgbaT<float>& colour = material.displayColor;
    if (colour.r != 0 || colour.g != 0 || colour.b != 0 || !(colour.a > 0)) return;
    PcgRng rng(String::hash(material.node.name().buf()));
    colour.r = 0.025f + 0.85f * rng.uniformFloat();
    colour.g = 0.025f + 0.85f * rng.uniformFloat();
    colour.b = 0.025f + 0.85f * rng.uniformFloat();
}

}  // namespace

void Scene::prepareMaterials() {
    // Compositions come last, after the materials they are made of.
    std::deque<Material*> order;
    for (Material* material : materials) {
        if (!material) continue;
        const auto* made = m_materialClasses.find(material);
        if (made && made->value == MaterialClass::Composition)
            order.push_back(material);
        else
            order.push_front(material);
    }
    const double radius = lights.radius;
    const math::Aabbf& world = lights.geometryBounds;
    const bool measured =
        world.min.x <= world.max.x && world.min.y <= world.max.y && world.min.z <= world.max.z;
    const double diagonal = measured ? double(math::Vec3f::length(world.max - world.min)) : 0.0;
    const float cameraDistance =
        currentCamera ? math::Vec3f::length(currentCamera->target() - currentCamera->position())
                      : 0.0f;
    for (Material* material : order) {
        if (auto* emitter = dynamic_cast<Emitter*>(material)) {
            emitter->worldCenter = lights.center;
            emitter->worldRadius = radius;
            emitter->inverseWorldDiscArea = 1.0 / (std::numbers::pi * radius * radius);
            emitter->worldDiagonal = diagonal;
            emitter->cameraDistance = cameraDistance;
        }
        material->prepare();
        material->changed = 0;
        chooseDisplayColor(*material);
    }
}

void Scene::bindEnvironmentSuns() {
    std::array<EnvironmentSet, EnvironmentState::kSlots>& sets = environmentState.environmentSets;
    std::array<Instance*, EnvironmentState::kSlots> suns{};
    for (int slot = 0; slot < EnvironmentState::kSlots; ++slot) suns[slot] = sets[slot].sunInstance;
    // A slot whose sun is driven by the illumination slot's node shares that slot's instance.
    const vessa_sdk::Node shared =
        suns[1] && suns[1]->material ? suns[1]->material->node : vessa_sdk::Node();
    for (int slot : {0, 2, 3})
        if (suns[slot] && suns[slot]->material && suns[slot]->material->node == shared)
            suns[slot] = suns[1];
    for (int slot = 0; slot < EnvironmentState::kSlots; ++slot)
        if (Environment* environment = environmentState.environments[slot])
            environment->setSun(suns[slot]);

    // Every image light covers the world sphere; the refraction slot's too, or its inverse area
    // would stay 0.
    const float area = float(4 * std::numbers::pi * lights.radius * lights.radius);
    const float inverse = area >= kSmallestArea && 1 / area >= kSmallestArea ? 1 / area : 0;
    for (EnvironmentSet& set : sets) {
        if (!set.iblInstance || !set.iblInstance->lightRecord) continue;
        set.iblInstance->lightRecord->totalArea = area;
        set.iblInstance->lightRecord->inverseArea = inverse;
    }
    for (Environment* environment : environmentState.environments)
        if (environment) environment->prepare(*this);
}

}  // namespace qm::vessa
