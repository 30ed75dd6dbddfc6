#include <cmath>
#include <utility>

#include "core/engine/engine_scene.h"
#include "core/engine/path_instances.h"
#include "core/shapes/ground_surface.h"
#include "sdk/api/input_handle.h"
#include "sdk/handles/optional_input.h"

namespace qm::vessa {
namespace {

// Keeps the ground just below the plane it stands for, so that geometry resting on it wins.
constexpr double kGroundOffset = 0.000001;
constexpr double kRadiansPerDegree = 0.017453292519943295;

using vessa_sdk::impl::optionalInput;

// The ground plane's definition may lack any of its inputs; an absent one keeps its default.
double readReal(const vessa_sdk::Input& input, double fallback) {
    return input ? input.asReal() : fallback;
}

float2 readFloat2(const vessa_sdk::Input& input, float2 fallback) {
    if (!input) return fallback;
    const math::Vec2d value = input.asVec2();
    return float2(float(value.x), float(value.y));
}

}  // namespace

vessa_sdk::Node Scene::groundPlaneNode() {
    const vessa_sdk::Node node = sdkScene.groundPlane();
    return node.isTypeOf("groundPlane") ? node : vessa_sdk::Node();
}

vessa_sdk::Node Scene::groundMaterialNode() {
    const vessa_sdk::Node plane = groundPlaneNode();
    if (!plane) return vessa_sdk::Node();
    const vessa_sdk::Input input = optionalInput(plane, "material");
    const vessa_sdk::Node material = input ? input.asNode() : vessa_sdk::Node();
    return material.isTypeOf("material") ? material : vessa_sdk::Node();
}

bool Scene::updateGroundPlane() {
    reserveFixedSlots();
    const vessa_sdk::Node plane = groundPlaneNode();
    if (!plane) {
        // Queries before the next build must not meet the ground about to be deleted.
        spacePartition.groundSurface = nullptr;
        spacePartition.groundInstance = nullptr;
        delete std::exchange(surfaces[0], nullptr);
        delete std::exchange(instances[0], nullptr);
        return true;
    }
    if (!surfaces[0]) {
        auto* made = new GroundSurface();
        made->index = 0;
        made->dirty = true;
        surfaces[0] = made;
    }
    // Slot 0 holds nothing but the ground surface.
    auto& ground = static_cast<GroundSurface&>(*surfaces[0]);
    const double elevation = readReal(optionalInput(plane, "elevation"), 0);
    ground.height = float(elevation * sdkScene.scale().z - kGroundOffset);
    const vessa_sdk::Input uv = optionalInput(plane, "uvTransform");
    ground.repeat = readFloat2(optionalInput(uv, "repeat"), float2(1, 1));
    ground.offset = readFloat2(optionalInput(uv, "offset"), float2(0, 0));
    const float rotation = float(readReal(optionalInput(uv, "rotation"), 0) * kRadiansPerDegree);
    ground.rotationSine = std::sin(rotation);
    ground.rotationCosine = std::cos(rotation);

    const int32 id = materialIndexOf(groundMaterialNode());
    Material* material =
        id >= 0 && uint64(id) < materials.size() ? materials[uint64(id)] : defaultLambert.get();
    placeFixedInstance(0, vessa_sdk::Path(), 0, &ground, math::Mat4d::scale(1, 1, 1), material,
                       PartMaterialMap(), readRenderFlags(vessa_sdk::Node(), 1, true));
    return true;
}

}  // namespace qm::vessa
