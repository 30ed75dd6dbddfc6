#include <algorithm>

#include "corelib/path.h"
#include "sdk/scene/find_or_create_node.h"
#include "sdk/api/input_handle.h"
#include "sdk/api/node_handle.h"
#include "sdk/api/output_handle.h"
#include "sdk/api/pbr_texture_set_handle.h"
#include "sdk/scene/scene.h"

// A "pbr" material turned into a "principled" or "uber" one: its texture set becomes a small
// network of texture nodes wired into the new material.
namespace qm::vessa_sdk::impl {

namespace {

using vessa_sdk::Input;
using vessa_sdk::Output;
using NodeHandle = vessa_sdk::Node;

const math::Rgba kNeutralBorder(0.5, 0.5, 0.5, 1.0);
constexpr double kBaseMetallicRoughness = 75.0;
constexpr double kMaxSpecularRoughness = 45.0;
constexpr double kBumpStrengthFactor = 0.5;

// The texture nodes, one per channel of the set, in the order they are made.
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

// What the conversion reads of the source material.
struct PbrSource {
    math::Rgba borderColor;
    Output borderColorOutput;
    String interpolation;
    double opacity = 0.0;
    Output opacityOutput;
    Output uvCoordOutput;
    double specularity = 0.0;
    bool normalFlipGreen = false;
    double normalStrength = 0.0;

    explicit PbrSource(NodeHandle node)
        : borderColor(node.input("borderColor").asRgba(true)),
          borderColorOutput(node.input("borderColor").output()),
          interpolation(node.input("interpolation").asString(false)),
          opacity(node.input("opacity").asReal(true)),
          opacityOutput(node.input("opacity").output()),
          uvCoordOutput(node.input("uvCoord").output()),
          specularity(node.input("specularity").asReal(true)),
          normalFlipGreen(node.input("normalFlipGreen").asBool(false)),
          normalStrength(node.input("normalStrength").asReal(true)) {}
};

// The output `name` of a texture node that may not exist; an empty output disconnects whatever
// is connected to it.
Output outputOf(const NodeHandle& texture, const char* name) {
    return texture && texture.hasOutput(name) ? texture.output(name) : Output();
}

// Makes (or finds by name) the texture nodes of the channels the set found.
void makeTextures(interfaces::IScene* scene, const String& materialName,
                  const interfaces::IPbrTextureSet& set, const PbrSource& source,
                  NodeHandle (&textures)[kTextureCount]) {
    for (int i = 0; i < kTextureCount; ++i) {
        const TextureRow& row = kTextureRows[i];
        const String file = (set.*row.channel)();
        if (file.isEmpty()) continue;
        NodeHandle texture = findOrCreateNode(scene, materialName + row.suffix, row.type);
        if (!texture) continue;
        texture.setPath(file);
        texture.input("uvCoord") |= source.uvCoordOutput;
        texture.input("interpolation") = source.interpolation;
        textures[i] = texture;
    }
}

// The normal map, else the bump map, else the displacement map, set up from the source.
NodeHandle chooseNormalSource(NodeHandle (&textures)[kTextureCount], const PbrSource& source) {
    if (NodeHandle normal = textures[NormalMap]) {
        normal.input("flipGreen") = source.normalFlipGreen;
        normal.input("strength") = source.normalStrength;
        return normal;
    }
    for (Texture kind : {Bump, Displacement})
        if (NodeHandle map = textures[kind]) {
            map.input("strength") = source.normalStrength * kBumpStrengthFactor;
            return map;
        }
    return NodeHandle();
}

void setBorders(NodeHandle (&textures)[kTextureCount], const PbrSource& source) {
    for (Texture kind : {Color, Ao})
        if (NodeHandle texture = textures[kind]) {
            Input border = texture.input("borderColor");
            border = source.borderColor;
            border |= source.borderColorOutput;
        }
    for (Texture kind : {Opacity, Metallic, Roughness})
        if (NodeHandle texture = textures[kind]) texture.input("borderColor") = kNeutralBorder;
    for (Texture kind : {MetallicInv, GlossinessInv})
        if (NodeHandle texture = textures[kind]) texture.input("invert") = true;
}

void wireMaterial(NodeHandle target, NodeHandle (&textures)[kTextureCount],
                  const NodeHandle& normalSource, const PbrSource& source) {
    const auto average = [&](Texture kind) { return outputOf(textures[kind], "outAverage"); };
    target.input("normal") |= outputOf(normalSource, "outNormal");

    Input opacity = target.input("opacity");
    opacity = source.opacity;
    if (source.opacityOutput)
        opacity |= source.opacityOutput;
    else
        opacity |= outputOf(textures[Opacity], "outAlpha");

    Input base = target.input("base");
    base.input("weight") = 1.0;
    base.input("metallic") = 0.0;
    base.input("metallicRoughness") = kBaseMetallicRoughness;
    base.input("color") |= outputOf(textures[Color], "outColor");
    base.input("weight") |= average(Ao);
    base.input("metallic") |= average(Metallic);
    base.input("metallicRoughness") |= average(Roughness);

    // A specularity outside [0, 1] would give a negative roughness or an odd ior.
    const double specularity = std::clamp(source.specularity, 0.0, 1.0);
    Input specular = target.input("specular");
    specular.input("weight") = 1.0;
    specular.input("roughness") = kMaxSpecularRoughness - kMaxSpecularRoughness * specularity;
    specular.input("ior") = 1.0 + specularity;
    specular.input("weight") |= average(MetallicInv);
    specular.input("roughness") |= average(Roughness);
    if (!textures[MetallicInv]) {
        if (textures[Specular]) specular.input("weight") |= average(Specular);
        if (textures[GlossinessInv]) specular.input("roughness") |= average(GlossinessInv);
    }

    Input subsurface = target.input("subsurface");
    subsurface.input("weight") = 0.0;
    subsurface.input("weight") |= outputOf(textures[Scattering], "outColor");
    subsurface.input("color") |= outputOf(textures[Color], "outColor");

    if (!target.isTypeOf("uber")) return;
    for (const char* lobe : {"base", "specular", "transmission"})
        target.input(lobe).input("anisotropy") |= average(Aniso);
    for (const char* lobe : {"base", "specular", "transmission"})
        target.input(lobe).input("rotation") |= average(AnisoRotation);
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

    const PbrSource read(source);
    NodeHandle created[kTextureCount];
    makeTextures(this, target.name(), textures, read, created);
    const NodeHandle normalSource = chooseNormalSource(created, read);
    setBorders(created, read);
    wireMaterial(target, created, normalSource, read);
}

}  // namespace qm::vessa_sdk::impl
