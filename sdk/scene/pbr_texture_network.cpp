/*
 * Turns a set of texture file names into texture nodes and connects them to a material's inputs.
 * wirePbrTextures runs the stages in a fixed order: make the nodes, pick one normal source, set
 * borders and inversion, then wire the material. The stages share one array indexed by Texture, in
 * which a null slot means that the channel has no usable node. In this code "=" on an input writes
 * a value and "|=" sets its connection, where a null output disconnects, so a repeated run also
 * drops links whose texture is gone.
 */
#include "sdk/scene/pbr_texture_network.h"

#include "sdk/api/input_handle.h"
#include "sdk/scene/find_or_create_node.h"

// A physically based material's texture files as a small network of texture nodes that drive a
// "principled" or "uber" material.
namespace qm::vessa_sdk::impl {

namespace {

const math::Rgba kNeutralBorder(0.5, 0.5, 0.5, 1.0);
constexpr double kBaseMetallicRoughness = 75.0;

// The texture nodes, in the order they are made.
enum Texture {
    Opacity,
    Color,
    Roughness,
    Metallic,
    MetallicInv,
    Specular,
    GlossinessInv,
    Aniso,
    AnisoRotation,
    Bump,
    NormalMap,
    Displacement,
    Scattering,
    Ao,
    kTextureCount
};

struct TextureRow {
    String (interfaces::IPbrTextureSet::*channel)() const;
    const char* suffix;
    const char* type;
};

using Set = interfaces::IPbrTextureSet;
// Row i must describe enumerator i, because makeTextures stores the node of row i in slot i;
// swapped rows would still compile but feed the wrong inputs. The metallic file has two rows: a
// material "steel" gets "steel_metallicTex" and "steel_metallicInvTex" on the same path, the
// second inverted later.
const TextureRow kTextureRows[kTextureCount] = {
    {&Set::opacity, "_opacityTex", "fileTexture"},
    {&Set::color, "_colorTex", "fileTexture"},
    {&Set::roughness, "_roughnessTex", "fileTexture"},
    {&Set::metallic, "_metallicTex", "fileTexture"},
    {&Set::metallic, "_metallicInvTex", "fileTexture"},
    {&Set::specular, "_specularTex", "fileTexture"},
    {&Set::glossiness, "_glossinessInvTex", "fileTexture"},
    {&Set::aniso, "_anisoTex", "fileTexture"},
    {&Set::anisoRotation, "_anisoRotationTex", "fileTexture"},
    {&Set::bump, "_bumpTex", "bumpMap"},
    {&Set::normal, "_normalTex", "normalMap"},
    {&Set::displacement, "_displacementTex", "bumpMap"},
    {&Set::scattering, "_scatteringTex", "fileTexture"},
    {&Set::ao, "_aoTex", "fileTexture"},
};

using Textures = Node[kTextureCount];

// A texture node's input; none when the node (reused under the name, of another type) lacks it,
// so that a foreign node never gets inputs added.
Input inputOf(const Node& texture, const char* name) {
    return texture.hasInput(name) ? texture.input(name) : Input();
}

// The output `name` of a texture node that may be missing; a missing output disconnects whatever
// is connected to it.
Output outputOf(const Node& texture, const char* name) {
    return texture && texture.hasOutput(name) ? texture.output(name) : Output();
}

void makeTextures(interfaces::IScene* scene, const String& materialName, const Set& set,
                  const PbrNetworkSettings& settings, Textures& textures) {
    for (int i = 0; i < kTextureCount; ++i) {
        const TextureRow& row = kTextureRows[i];
        const String file = (set.*row.channel)();
        // Skipping leaves the slot null, which the later stages read as a missing texture.
        if (file.isEmpty()) continue;
        Node texture = findOrCreateNode(scene, materialName + row.suffix, row.type);
        if (!texture) continue;
        texture.setPath(file);
        inputOf(texture, "uvCoord") |= settings.uvCoord;
        if (settings.interpolation) inputOf(texture, "interpolation") = *settings.interpolation;
        textures[i] = texture;
    }
}

// The normal map, else the bump map, else the displacement map.
Node chooseNormalSource(Textures& textures, const PbrNetworkSettings& settings) {
    if (const Node& normal = textures[NormalMap]) {
        inputOf(normal, "flipGreen") = settings.normalFlipGreen;
        if (settings.normalStrength) inputOf(normal, "strength") = *settings.normalStrength;
        return normal;
    }
    // Bump is tried before Displacement. With both and no normal map, only the bump map gets the
    // strength and drives "normal"; the displacement node exists but stays unconnected.
    for (Texture kind : {Bump, Displacement})
        if (const Node& map = textures[kind]) {
            inputOf(map, "strength") = settings.bumpStrength;
            return map;
        }
    return Node();
}

void setBorders(Textures& textures, const PbrNetworkSettings& settings) {
    // The border output counts only when a border colour is given too; without one, both border
    // settings are ignored.
    if (settings.border)
        for (Texture kind : {Color, Ao}) {
            Input border = inputOf(textures[kind], "borderColor");
            border = *settings.border;
            border |= settings.borderOutput;
        }
    for (Texture kind : {Opacity, Metallic, Roughness})
        inputOf(textures[kind], "borderColor") = kNeutralBorder;
    // Inversion lets the metallic file weight the specular layer by its opposite, and a glossiness
    // file serve as roughness.
    for (Texture kind : {MetallicInv, GlossinessInv}) inputOf(textures[kind], "invert") = true;
}

void wireMaterial(Node material, Textures& textures, const Node& normalSource,
                  const PbrNetworkSettings& settings) {
    const auto average = [&](Texture kind) { return outputOf(textures[kind], "outAverage"); };
    material.input("normal") |= outputOf(normalSource, "outNormal");

    Input opacity = material.input("opacity");
    if (settings.opacity) opacity = *settings.opacity;
    // A given output wins over the opacity texture; with neither, the input is disconnected and
    // keeps a plain value.
    opacity |=
        settings.opacityOutput ? settings.opacityOutput : outputOf(textures[Opacity], "outAlpha");

    Input base = material.input("base");
    // Values are written before connections, so a channel without a texture ends on its constant:
    // with no occlusion file the weight is 1.0 and unconnected.
    base.input("weight") = 1.0;
    base.input("metallic") = 0.0;
    base.input("metallicRoughness") = kBaseMetallicRoughness;
    base.input("color") |= outputOf(textures[Color], "outColor");
    base.input("weight") |= average(Ao);
    base.input("metallic") |= average(Metallic);
    base.input("metallicRoughness") |= average(Roughness);

    Input specular = material.input("specular");
    specular.input("weight") = 1.0;
    specular.input("roughness") = settings.specularRoughness;
    specular.input("ior") = settings.specularIor;
    specular.input("weight") |= average(MetallicInv);
    specular.input("roughness") |= average(Roughness);
    // Without a metallic texture, the specular and glossiness textures may take over. Inverted
    // glossiness then replaces the roughness connection made just above, even when a roughness
    // texture exists; "metallicRoughness" of the base keeps the roughness texture.
    if (!textures[MetallicInv]) {
        if (textures[Specular]) specular.input("weight") |= average(Specular);
        if (textures[GlossinessInv]) specular.input("roughness") |= average(GlossinessInv);
    }

    Input subsurface = material.input("subsurface");
    // Zero keeps subsurface off unless a scattering output drives the weight, although its colour
    // is connected either way.
    subsurface.input("weight") = 0.0;
    subsurface.input("weight") |= outputOf(textures[Scattering], settings.scatteringOutput);
    subsurface.input("color") |= outputOf(textures[Color], "outColor");

    // Must stay ahead of the loops below, which address a "transmission" layer and anisotropy
    // inputs for "uber" materials only.
    if (!material.isTypeOf("uber")) return;
    for (const char* lobe : {"base", "specular", "transmission"})
        material.input(lobe).input("anisotropy") |= average(Aniso);
    for (const char* lobe : {"base", "specular", "transmission"})
        material.input(lobe).input("rotation") |= average(AnisoRotation);
}

}  // namespace

void wirePbrTextures(interfaces::IScene* scene, Node material, const Set& set,
                     const PbrNetworkSettings& settings) {
    Textures textures;
    makeTextures(scene, material.name(), set, settings, textures);
    const Node normalSource = chooseNormalSource(textures, settings);
    setBorders(textures, settings);
    wireMaterial(material, textures, normalSource, settings);
}

}  // namespace qm::vessa_sdk::impl
