#include <algorithm>

#include "corelib/path.h"
#include "sdk/api/input_handle.h"
#include "sdk/api/node_handle.h"
#include "sdk/api/output_handle.h"
#include "sdk/api/pbr_texture_set_handle.h"
#include "sdk/scene/pbr_texture_network.h"
#include "sdk/scene/scene.h"

// A "pbr" material turned into a "principled" or "uber" one: its texture set becomes a small
// network of texture nodes wired into the new material, set up as the source material was.
namespace qm::vessa_sdk::impl {

namespace {

constexpr double kMaxSpecularRoughness = 45.0;
constexpr double kBumpStrengthFactor = 0.5;

// What the conversion reads of the source material.
PbrNetworkSettings readSource(const vessa_sdk::Node& node) {
    PbrNetworkSettings settings;
    settings.uvCoord = node.input("uvCoord").output();
    settings.interpolation = node.input("interpolation").asString(false);
    settings.normalFlipGreen = node.input("normalFlipGreen").asBool(false);
    const double normalStrength = node.input("normalStrength").asReal(true);
    settings.normalStrength = normalStrength;
    settings.bumpStrength = normalStrength * kBumpStrengthFactor;
    settings.border = node.input("borderColor").asRgba(true);
    settings.borderOutput = node.input("borderColor").output();
    settings.opacity = node.input("opacity").asReal(true);
    settings.opacityOutput = node.input("opacity").output();
    // A specularity outside [0, 1] would give a negative roughness or an odd ior.
    const double specularity = std::clamp(node.input("specularity").asReal(true), 0.0, 1.0);
    settings.specularRoughness = kMaxSpecularRoughness - kMaxSpecularRoughness * specularity;
    settings.specularIor = 1.0 + specularity;
    settings.scatteringOutput = "outColor";
    return settings;
}

}  // namespace

void Scene::convertPbrMaterial(vessa_sdk::Node source, vessa_sdk::Node target) {
    PbrTextureSet textures;
    if (textures) convertPbrMaterial(source, target, *textures.impl());
}

void Scene::convertPbrMaterial(vessa_sdk::Node source, vessa_sdk::Node target,
                               interfaces::IPbrTextureSet& textures) {
    if (!source.isTypeOf("pbr") || !target.isTypeOf(StringVector{"principled", "uber"})) return;
    const String path = source.asPath();
    if (!::qm::Path::isFile(path, true)) return;
    if (textures.resolve(::qm::Path::canonical(path), nullptr) == 0) return;
    wirePbrTextures(this, target, textures, readSource(source));
}

}  // namespace qm::vessa_sdk::impl
