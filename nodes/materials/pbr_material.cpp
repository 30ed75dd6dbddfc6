// PBR: the channel files of a texture set become texture nodes under a metallic conductor, an
// optional subsurface and a plastic base, all coated by one specular layer and mixed by a
// blendMaterial.
#include <algorithm>
#include <array>

#include "corelib/path.h"
#include "nodes/framework/record_entry_points.h"
#include "nodes/materials/lobes.h"
#include "sdk/api/attr_type.h"

namespace qm::vessa_sdk::nodes {
namespace {

// The values index kChannels, the overrides and ChannelNodes alike, so their order must match the
// rows of kChannels.
enum Channel {
    kOpacity,
    kColor,
    kRoughness,
    kMetallic,
    kSpecular,
    kGlossiness,
    kAniso,
    kAnisoRotation,
    kBump,
    kNormal,
    kDisplacement,
    kEmission,
    kScattering,
    kAo
};

// One row drives three things: which member of "overrides" is consulted, which texture node is
// generated, and which path output Eval answers.
struct ChannelRole {
    // The member's name inside the "overrides" input.
    const char* name;
    // A pointer to member, because evaluatePbr recognises an output by its address within the
    // record at hand.
    OutputInfo PbrInfo::*pathOutput;
    // An empty result means that the set has no file for the channel, and no node is generated
    // then.
    String (PbrTextureSet::*file)() const;
    // An override output of this type is used as it is, else the node's output named here.
    AttrType overrideType;
    const char* overrideOutput;
    // Null for a channel that takes no part in the graph.
    const char* nodeType;
    // Appended to the material's name, so it must differ from the other suffixes used in this
    // graph; two equal ones would end up on one node.
    const char* suffix;
    // Whether the generated node takes over the material's interpolation; where false, that input
    // is not written.
    bool interpolated;
};

// Rows are found by position: kChannels[kRoughness] must be the third one. Moving a row without
// moving its enumerator would pair a channel with another's file and outputs. Emission has no node
// type, yet keeps its override and path output.
const std::array<ChannelRole, kPbrChannelCount> kChannels{{
    {"opacity", &PbrInfo::outOpacityPath, &PbrTextureSet::opacity, AttrType_Real, "outAlpha",
     "fileTexture", "_opacityTex", false},
    {"color", &PbrInfo::outColorPath, &PbrTextureSet::color, AttrType_Rgba, "outColor",
     "fileTexture", "_colorTex", true},
    {"roughness", &PbrInfo::outRoughnessPath, &PbrTextureSet::roughness, AttrType_Real,
     "outAverage", "fileTexture", "_roughnessTex", false},
    {"metallic", &PbrInfo::outMetallicPath, &PbrTextureSet::metallic, AttrType_Real, "outAlpha",
     "fileTexture", "_metallicTex", false},
    {"specular", &PbrInfo::outSpecularPath, &PbrTextureSet::specular, AttrType_Real, "outAlpha",
     "fileTexture", "_specularTex", false},
    {"glossiness", &PbrInfo::outGlossinessPath, &PbrTextureSet::glossiness, AttrType_Real,
     "outAverageInv", "fileTexture", "_glossinessTex", false},
    {"aniso", &PbrInfo::outAnisoPath, &PbrTextureSet::aniso, AttrType_Real, "outAverage",
     "fileTexture", "_anisoTex", false},
    {"anisoRotation", &PbrInfo::outAnisoRotationPath, &PbrTextureSet::anisoRotation, AttrType_Real,
     "outAverage", "fileTexture", "_anisoRotationTex", false},
    {"bump", &PbrInfo::outBumpPath, &PbrTextureSet::bump, AttrType_Vec3, "outNormal", "bumpMap",
     "_bumpTex", true},
    {"normal", &PbrInfo::outNormalPath, &PbrTextureSet::normal, AttrType_Vec3, "outNormal",
     "normalMap", "_normalTex", true},
    {"displacement", &PbrInfo::outDisplacementPath, &PbrTextureSet::displacement, AttrType_Vec3,
     "outNormal", "bumpMap", "_displacementTex", true},
    {"emission", &PbrInfo::outEmissionPath, &PbrTextureSet::emission, AttrType_Rgba, "outColor",
     nullptr, nullptr, false},
    {"scattering", &PbrInfo::outScatteringPath, &PbrTextureSet::scattering, AttrType_Rgba,
     "outColor", "fileTexture", "_scatteringTex", false},
    {"ao", &PbrInfo::outAoPath, &PbrTextureSet::ao, AttrType_Real, "outAverage", "fileTexture",
     "_aoTex", false},
}};

// `node`'s output `name`; none for an absent node.
Output outputOf(const Node& node, const char* name) {
    return node ? node.findOutput(name) : Output();
}

// The output a member of "overrides" takes its channel from: a texture node's, else none.
Output overrideOutput(const Input& member, const ChannelRole& role) {
    // Each step may come up empty: an absent member, an unconnected one, or a source that is no
    // texture all end in an empty output, which leaves the channel to its file.
    const Output connected = member ? member.output() : Output();
    const Node source = connected ? connected.node() : Node();
    if (!source || !source.isTypeOf("texture")) return Output();
    // For opacity, which wants a real, a connected real output is taken directly, while a
    // connected colour output is exchanged for the same texture's "outAlpha".
    if (connected.type() == role.overrideType) return connected;
    return source.findOutput(role.overrideOutput);
}

// What the Prep reads of the pbr node besides the texture set.
struct PbrValues {
    // Reads the inputs once at the start of the build, so that all the wiring works from the same
    // values.
    explicit PbrValues(const Node& material)
        : interpolation(material.findInput("interpolation").asString()),
          specularity(material.findInput("specularity").asReal()),
          normalStrength(material.findInput("normalStrength").asReal()),
          flipRed(material.findInput("normalFlipRed").asBool()),
          flipGreen(material.findInput("normalFlipGreen").asBool()) {}
    String interpolation;
    double specularity, normalStrength;
    bool flipRed, flipGreen;
};

// The channel nodes, in channel order; an absent channel has an empty handle.
using ChannelNodes = std::array<Node, kPbrChannelCount>;

// An override wins over the channel's file. Its node belongs to the user and gets no path, UV or
// mapping here, but the wiring functions that follow do not tell it from a generated one and write
// their settings to it as well.
ChannelNodes channelNodes(const Node& material, const Scene& scene, const PbrTextureSet& set,
                          const std::array<Output, kPbrChannelCount>& overrides,
                          const PbrValues& values) {
    ChannelNodes nodes;
    for (int c = 0; c < kPbrChannelCount; ++c) {
        const ChannelRole& role = kChannels[c];
        // Leaves the entry empty even when the channel has an override.
        if (!role.nodeType) continue;
        // Only the node is kept, not the output chosen for it: later steps ask the node for an
        // output by name.
        if (overrides[c]) {
            nodes[c] = overrides[c].node();
            continue;
        }
        const String file = (set.*role.file)();
        if (file.isEmpty()) continue;
        Node node = generatedNode(material, scene, role.suffix, role.nodeType);
        node.setPath(file);
        forwardInput(inputOf(node, "uvCoord"), material.input("uvCoord"));
        if (role.interpolated) inputOf(node, "interpolation").setString(values.interpolation);
        for (const char* mapping : {"projection", "space", "xform"})
            forwardInput(inputOf(node, mapping), material.input(mapping));
        inputOf(node, "strictAlpha").setBool(false);
        nodes[c] = node;
    }
    return nodes;
}

// The normal source's output after giving the normal, bump and displacement nodes their
// settings; none without any of them.
Output wireNormalSource(const Node& material, const ChannelNodes& nodes, const PbrValues& v) {
    // Every one of the three nodes present gets its settings, although just one becomes the
    // source.
    if (const Node& normal = nodes[kNormal]) {
        forwardInput(inputOf(normal, "normal"), material.input("normal"));
        inputOf(normal, "flipRed").setBool(v.flipRed);
        inputOf(normal, "flipGreen").setBool(v.flipGreen);
        inputOf(normal, "strength").setReal(v.normalStrength);
    }
    if (const Node& bump = nodes[kBump]) {
        forwardInput(inputOf(bump, "normal"), material.input("normal"));
        // Bump and displacement work at half the material's strength: a normalStrength of 1 gives
        // 0.5.
        inputOf(bump, "strength").setReal(v.normalStrength * 0.5);
    }
    if (const Node& displacement = nodes[kDisplacement])
        inputOf(displacement, "strength").setReal(v.normalStrength * 0.5);
    // The first one present wins. With bump and displacement but no normal map, the result is the
    // bump node's output.
    for (Channel source : {kNormal, kBump, kDisplacement})
        if (nodes[source]) return outputOf(nodes[source], "outNormal");
    return Output();
}

// Colour and occlusion follow the material's border colour, whereas opacity, metallic and
// roughness get a fixed mid grey. Absent channels are skipped.
void wireBorders(const Node& material, const ChannelNodes& nodes) {
    if (nodes[kColor]) {
        forwardInput(inputOf(nodes[kColor], "borderColor"), material.input("borderColor"));
        forwardInput(inputOf(nodes[kColor], "variation"), material.input("variation"));
    }
    if (nodes[kAo]) forwardInput(inputOf(nodes[kAo], "borderColor"), material.input("borderColor"));
    for (Channel grey : {kOpacity, kMetallic, kRoughness})
        if (nodes[grey]) inputOf(nodes[grey], "borderColor").setRgba(math::Rgba(0.5, 0.5, 0.5, 1));
}

// The generated rgbXform standing in for the colour node, when the pbr node's rgbXform names one.
Node colourTransform(const Node& material, const Scene& scene, const Node& colour) {
    // An unset reference, or one to a node of another type, leaves the colour as it came.
    const Node reference = material.input("rgbXform").asNode(false);
    if (!reference || reference.type() != String("rgbXform")) return colour;
    const Node xform = generatedNode(material, scene, "_rgbXform", "rgbXform");
    Input map = inputOf(xform, "map");
    const Output source = outputOf(colour, "outColor");
    // Without a colour node the map becomes opaque black, and connecting the empty output drops a
    // connection left by an earlier Prep. The returned node exists even then, so the colour
    // channel counts as present from here on.
    map.setRgba(source ? source.asRgba() : math::Rgba(0.0, 0.0, 0.0, 1.0));
    map.connect(source);
    // The settings are copied from the user's rgbXform, which itself is only read.
    for (const char* name : {"invert", "hue", "saturation", "brightness", "contrast", "min", "max"})
        forwardInput(inputOf(xform, name), inputOf(reference, name));
    return xform;
}

// `colour` multiplied by the occlusion when there is one; none with occlusion and no colour.
Node occluded(const Node& material, const Scene& scene, const Node& colour, const Node& ao,
              const char* suffix) {
    // Without occlusion no blend is generated and the colour passes through unchanged.
    if (!ao) return colour;
    if (!colour) return Node();
    const Node blend = generatedNode(material, scene, suffix, "colorBlend");
    const Input colors = inputOf(blend, "colors");
    // The members must exist before memberOf addresses them: index 0 for the occlusion, index 1
    // for the colour it multiplies.
    growTo(colors, 2);
    memberOf(colors, 0, "blendMode").setString("multiply");
    Input first = memberOf(colors, 0, "color");
    first.setRgba(kWhite);
    first.connect(outputOf(ao, "outColor"));
    memberOf(colors, 1, "color").connect(outputOf(colour, "outColor"));
    return blend;
}

// A value that holds while the input stays unconnected, then the connection (none disconnects).
void setThenConnect(Input input, double value, const Output& output) {
    input.setReal(value);
    input.connect(output);
}

// A slot of the mixer: `layer` weighed by `weight`, or an empty node at 0 without a layer.
void fillLayerSlot(const Input& materials, uint64 slot, const Node& layer, const Output& weight) {
    // The slot is written even without a layer, which clears the material, weight and connection
    // that it may have held.
    memberOf(materials, slot, "material").setNode(layer);
    setThenConnect(memberOf(materials, slot, "opacity"), layer ? 100.0 : 0.0,
                   layer ? weight : Output());
}

// The order matters: the texture set is resolved first, the channel nodes follow from it, and the
// presence of channels then decides which lobes exist and how they are wired. Generated nodes are
// found again on a later Prep, so inputs that may have been connected before are explicitly
// disconnected when their source is absent.
MaterialGraph buildPbr(PbrInfo& record, const Node& material, const Scene& scene) {
    const PbrValues v(material);
    const Input overridesInput = material.input("overrides");
    std::array<Output, kPbrChannelCount> overrides;
    bool anyKey = false;
    for (int c = 0; c < kPbrChannelCount; ++c) {
        const Input member = inputOf(overridesInput, kChannels[c].name);
        overrides[c] = overrideOutput(member, kChannels[c]);
        // An override counts by its texture's path, a member without one by its own text.
        const String key = overrides[c] ? overrides[c].path() : member.asString();
        anyKey = anyKey || !key.isEmpty();
    }
    const qm::Path path(material.asPath(), true);
    // The path is compared with the canonical form of an empty path, so a blank path counts as
    // none whatever that form looks like. With neither path nor key there is nothing to resolve,
    // and the set stays as pbrPrep's reset left it.
    if (anyKey || path.canonical() != qm::Path(String(), true).canonical())
        record.textureSet->resolve(path.canonical(), material);

    ChannelNodes nodes = channelNodes(material, scene, *record.textureSet, overrides, v);
    // Metallic decides: glossiness together with metallic still counts as metal and roughness, and
    // so does a set with neither. From here on one of the two flags is true and the other false.
    const bool specularGlossiness = nodes[kGlossiness] && !nodes[kMetallic];
    const bool metalRoughness = !specularGlossiness;
    // Needs a complete pair, colour with roughness or specular with glossiness. This is decided
    // before colourTransform runs, which can fill the colour entry without any colour texture.
    const Node conductor =
        (nodes[kColor] && nodes[kRoughness]) || (nodes[kGlossiness] && nodes[kSpecular])
            ? generatedNode(material, scene, "_metallicMat", "conductor")
            : Node();
    const Node subsurface = nodes[kScattering]
                                ? generatedNode(material, scene, "_subsurfaceMat", "subsurface")
                                : Node();
    const Node plastic = generatedNode(material, scene, "_plasticMat", "orenNayar");
    const Node coat = generatedNode(material, scene, "_specularLayer", "layer");

    const Output normalSource = wireNormalSource(material, nodes, v);
    // Has to come before the next statement, which may replace the colour texture by an rgbXform;
    // the border colour and variation are meant for the texture.
    wireBorders(material, nodes);
    nodes[kColor] = colourTransform(material, scene, nodes[kColor]);
    // The two blends carry different suffixes because colour and specular may both be occluded in
    // one graph and need a node each.
    const Node baseColour = occluded(material, scene, nodes[kColor], nodes[kAo], "_blendColorAO");
    const Node specularColour =
        occluded(material, scene, nodes[kSpecular], nodes[kAo], "_blendSpecularAO");

    const double s = v.specularity;
    connectTo(inputOf(coat, "anisotropy"), nodes[kAniso], "outAverage");
    connectTo(inputOf(coat, "rotation"), nodes[kAnisoRotation], "outAverage");
    inputOf(coat, "mediumOpacity").setString("inherit");
    inputOf(coat, "transmittance").setRgba(kWhite);
    Input surfaceOpacity = inputOf(coat, "surfaceOpacity");
    Input coatRoughness = inputOf(coat, "roughness");
    // The opacity runs from 25 at specularity 0 to 100 at 1, while the roughness below falls from
    // 45 to 0. A specularity of 0.5 gives 62.5 and 22.5. Both also lose the connection of an
    // earlier Prep here, before the texture cases reconnect them.
    setThenConnect(surfaceOpacity, 75.0 * s + 25.0, Output());
    setThenConnect(coatRoughness, 45.0 - 45.0 * s, Output());
    // Only this use of the specularity is clamped, which keeps the index between 1 and 2; 0.5
    // gives 1.5.
    inputOf(coat, "ior").setReal(1.0 + std::clamp(s, 0.0, 1.0));
    inputOf(coat, "multiScattering").setBool(false);
    if (metalRoughness && nodes[kRoughness]) {
        // With a metallic texture its inverted alpha drives the coat's opacity. Without one the
        // output is empty, so the coat stays unconnected at 100.
        setThenConnect(surfaceOpacity, 100.0, outputOf(nodes[kMetallic], "outAlphaInv"));
        coatRoughness.connect(outputOf(nodes[kRoughness], "outAverage"));
    } else if (specularGlossiness && nodes[kSpecular]) {
        setThenConnect(surfaceOpacity, 100.0, outputOf(nodes[kSpecular], "outAlpha"));
        coatRoughness.connect(outputOf(nodes[kGlossiness], "outAverageInv"));
    }

    if (conductor) {
        Input roughness = inputOf(conductor, "roughness");
        Input reflectance = inputOf(conductor, "reflectance");
        // The value that remains in force when neither case below connects a texture.
        roughness.setReal(75.0);
        connectTo(inputOf(conductor, "anisotropy"), nodes[kAniso], "outAverage");
        connectTo(inputOf(conductor, "rotation"), nodes[kAnisoRotation], "outAverage");
        // The conductor's existence does not settle the case. Glossiness, specular and metallic
        // without roughness do create it, yet count as metal and roughness, so neither pair
        // applies.
        if (metalRoughness && nodes[kRoughness] && nodes[kColor]) {
            roughness.connect(outputOf(nodes[kRoughness], "outAverage"));
            reflectance.connect(outputOf(baseColour, "outColor"));
        } else if (specularGlossiness && nodes[kGlossiness] && nodes[kSpecular]) {
            roughness.connect(outputOf(nodes[kGlossiness], "outAverageInv"));
            reflectance.connect(outputOf(specularColour, "outColor"));
        } else {
            // The conductor may be the one of an earlier Prep, still wired to textures that no
            // longer take part.
            roughness.disconnect();
            reflectance.disconnect();
        }
    }
    if (subsurface) {
        // Subsurface and plastic share this one coat node, so a change to the coat shows on both.
        inputOf(subsurface, "layer").setNode(coat);
        connectTo(inputOf(subsurface, "color"), baseColour, "outColor");
        inputOf(subsurface, "radius").setRgba(kWhite);
        inputOf(subsurface, "scale").setReal(0.1);
        inputOf(subsurface, "anisotropy").setReal(0.0);
    }
    inputOf(plastic, "layer").setNode(coat);
    inputOf(plastic, "gd").setReal(0.0);
    connectTo(inputOf(plastic, "reflectance"), baseColour, "outColor");

    const Node top = generatedNode(material, scene, "_blendMat", "blendMaterial");
    // Done before the mixer's own settings, so that what is written below to its opacity, normal
    // and bevel has the last word.
    forwardInputs(material, top);
    inputOf(top, "mixing").setString("ordered");
    Input materials = inputOf(top, "materials");
    // Clearing before growing drops the members of an earlier Prep and leaves exactly three fresh
    // slots.
    materials.clearInputs();
    growTo(materials, 3);
    const Channel conductorWeight = metalRoughness ? kMetallic : kSpecular;
    // Colour and roughness alone create a conductor but offer no weight for it, so slot 0 then
    // stays empty at opacity 0.
    const bool metalSlot = conductor && nodes[conductorWeight];
    fillLayerSlot(materials, 0, metalSlot ? conductor : Node(),
                  metalSlot ? outputOf(nodes[conductorWeight], "outAlpha") : Output());
    fillLayerSlot(materials, 1, subsurface, outputOf(nodes[kScattering], "outAlpha"));
    // The plastic takes no weight and stands at 100 whatever channels exist.
    fillLayerSlot(materials, 2, plastic, Output());
    memberOf(materials, 2, "opacity").setReal(100.0);

    // channelNodes sets this on generated nodes only; here an overriding opacity texture gets it
    // too.
    if (nodes[kOpacity]) inputOf(nodes[kOpacity], "strictAlpha").setBool(false);
    const Input opacity = material.input("opacity");
    Input topOpacity = inputOf(top, "opacity");
    // A live connection on the material's own opacity beats the opacity texture. Otherwise the
    // texture is connected, or, when there is none, the input is disconnected.
    if (opacity.connected() && !opacity.outputDisabled())
        forwardInput(topOpacity, opacity);
    else
        topOpacity.connect(outputOf(nodes[kOpacity], "outAlpha"));

    // The normal goes to the layers and not to the mixer, which would otherwise keep the one that
    // the material may have forwarded.
    inputOf(top, "normal").disconnect();
    // Empty slots are skipped. Without a normal source the empty output disconnects the layer's
    // normal.
    for (uint64 slot = 0; slot < materials.inputCount(); ++slot) {
        const Node layer = memberOf(materials, slot, "material").asNode(false);
        if (layer) inputOf(layer, "normal").connect(normalSource);
    }
    inputOf(top, "bevel").setNode(material.input("bevel").asNode(false));
    return mixerGraph(top);
}

// Outputs are told apart by address, so `output` must point into this very record. The node name,
// the constant colour and evaluatePath come before the lock, so that reading them never waits here
// for a Prep on another thread.
bool evaluatePbr(const PbrInfo& record, EvalCtx& ctx, const OutputInfo* output, void* out) {
    if (!output) return false;
    if (output == &record.outNode) return answer(out, record.outNodeName.get());
    if (output == &record.outColor) return answer(out, math::Rgba(0.5, 0.5, 0.5, 1.0));
    if (evaluatePath(record, ctx, output, out)) return true;
    // The set is replaced by each Prep; until the first one there is none and the texts are empty.
    std::lock_guard hold(record.outNodeName.prepLock());
    // The pointer is read and used under the lock, as a Prep could otherwise replace the set while
    // its texts are being read.
    const PbrTextureSet* set = record.textureSet;
    if (output == &record.outSummary) return answer(out, set ? set->summary() : String());
    // Covers all the channels, including emission, which has a path to report but no node. An
    // output that no row claims gives false.
    for (const ChannelRole& role : kChannels)
        if (output == &(record.*role.pathOutput))
            return answer(out, set ? (set->*role.file)() : String());
    return false;
}

}  // namespace
}  // namespace qm::vessa_sdk::nodes

namespace nodes = qm::vessa_sdk::nodes;
using qm::vessa_sdk::EvalCtx;
using qm::vessa_sdk::interfaces::IInput;
using qm::vessa_sdk::interfaces::INode;

QM_C_API bool pbrInit(const INode* node, void** slot) {
    return nodes::initNodeInfo<nodes::PbrInfo>(node, slot);
}

// The reset and the build both run inside the callback, so they happen only if and when
// prepareMaterial calls it.
QM_C_API bool pbrPrep(const INode* node, void* data) {
    auto* record = static_cast<nodes::PbrInfo*>(data);
    return nodes::prepareMaterial<nodes::PbrInfo>(
        node, data,
        [record](const qm::vessa_sdk::Node& material, const qm::vessa_sdk::Scene& scene) {
            // Must precede buildPbr, which uses the record's texture set without testing for null.
            record->reset(true);
            return nodes::buildPbr(*record, material, scene);
        });
}

// A missing record or a null `out` ends the call before the context is dereferenced.
QM_C_API bool pbrEval(EvalCtx* ctx, void* out) {
    const nodes::PbrInfo* record = nodes::evalRecord<nodes::PbrInfo>(ctx);
    if (!record || !out) return false;
    return nodes::evaluatePbr(*record, *ctx, nodes::evaluatedOutput(*record, *ctx), out);
}

QM_C_API bool pbrFree(const INode* node, void** slot) {
    return nodes::freeNodeInfo<nodes::PbrInfo>(node, slot);
}

// A new path detects the channel files afresh by their names alone and writes them into the
// overrides, in one undo step.
QM_C_API void pbrChanged(const IInput* changed) {
    using namespace qm::vessa_sdk;
    // The handle takes a non-const pointer, hence the cast. A null `changed` is caught by the next
    // statements, before the handle is used.
    const Input input(const_cast<IInput*>(changed));
    const Node node = changed ? input.node() : Node();
    if (!node) return;
    // Only these three inputs start a detection. The overrides written at the end are not among
    // them, so a change reported for those returns here instead of detecting again.
    const qm::String name = input.name();
    if (name != qm::String("dir") && name != qm::String("file") && name != qm::String("ext"))
        return;
    // A local set rather than the record's, so neither the record nor its Prep lock is involved.
    PbrTextureSet set;
    // buildPbr passes the material here; the empty node keeps the present overrides out of the
    // detection.
    set.resolve(node.asPath(), Node());
    set.applyTo(node, false);
}
