#pragma once

#include <optional>

#include "corelib/math_types.h"
#include "corelib/string.h"
#include "sdk/api/interfaces/i_pbr_texture_set.h"
#include "sdk/api/interfaces/i_scene.h"
#include "sdk/api/node_handle.h"
#include "sdk/api/output_handle.h"

namespace qm::vessa_sdk::impl {

// How a material's texture network is set up beyond the set's files: what a converted "pbr" node
// brings, or the fixed choices of a texture set applied by itself.
struct PbrNetworkSettings {
    // What every texture's "uvCoord" is connected to; null disconnects it.
    vessa_sdk::Output uvCoord;
    // Copied to every texture's "interpolation" when given.
    std::optional<String> interpolation;
    // The normal map's "flipGreen", and its "strength" when given.
    bool normalFlipGreen = false;
    std::optional<double> normalStrength;
    // The "strength" of a bump or displacement map standing in for a normal map.
    double bumpStrength = 0.5;
    // The colour and occlusion textures' "borderColor" and its connection, when given.
    std::optional<math::Rgba> border;
    vessa_sdk::Output borderOutput;
    // The material's "opacity" value when given, and an output that feeds it instead of the
    // opacity texture.
    std::optional<double> opacity;
    vessa_sdk::Output opacityOutput;
    double specularRoughness = 50.0;
    double specularIor = 1.5;
    // The scattering texture's output that drives the subsurface weight.
    const char* scatteringOutput = "outAverage";
};

// Makes (or finds by name: the material's name and a suffix per texture) one texture node per
// channel file of the set and wires them into the material's "normal", "opacity" and layer
// inputs; a "uber" material also gets its anisotropy wired. Inputs a reused node lacks are left
// alone; an input whose texture is missing is disconnected.
void wirePbrTextures(interfaces::IScene* scene, vessa_sdk::Node material,
                     const interfaces::IPbrTextureSet& set, const PbrNetworkSettings& settings);

}  // namespace qm::vessa_sdk::impl
