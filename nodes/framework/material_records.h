#pragma once

#include <tuple>

#include "corelib/path.h"
#include "nodes/framework/input_info.h"
#include "nodes/framework/utility_records.h"
#include "sdk/api/pbr_texture_set_handle.h"
#include "sdk/api/scene_handle.h"

// The records of the material node types. Each keeps the name of the top node its Prep generates
// (outNodeName), which Eval returns for "outNode".
namespace qm::vessa_sdk::nodes {

// "carPaint", "principled" and "uber", which read their inputs through the node.
struct SmartInfo {
    auto bindings() { return std::tie(outNode); }

    VESSA_NODE_OUTPUT(outNode);
    String outNodeName;
};

// "ceramic", "glass", "plastic" and "urethane": a colour and two Real inputs named per type.
template <BindingText firstName, BindingText secondName>
struct BasicMaterialRecord {
    auto bindings() { return std::tie(color, first, second, outNode); }

    VESSA_NODE_INPUT(math::Rgba, color);
    InputInfo<double> first{bindingName<firstName>()};
    InputInfo<double> second{bindingName<secondName>()};
    VESSA_NODE_OUTPUT(outNode);
    String outNodeName;
};
using CeramicInfo = BasicMaterialRecord<"specularity", "roughness">;
using GlassInfo = BasicMaterialRecord<"roughness", "ior">;
using PlasticInfo = BasicMaterialRecord<"roughness", "specularity">;
using UrethaneInfo = BasicMaterialRecord<"roughness", "translucence">;

struct MetalInfo {
    auto bindings() { return std::tie(type, color, roughness, outNode); }

    VESSA_NODE_INPUT(String, type);
    VESSA_NODE_INPUT(math::Rgba, color);
    VESSA_NODE_INPUT(double, roughness);
    VESSA_NODE_OUTPUT(outNode);
    String outNodeName;
};

struct PolypropyleneInfo {
    auto bindings() { return std::tie(color, transparency, outNode); }

    VESSA_NODE_INPUT(math::Rgba, color);
    VESSA_NODE_INPUT(double, transparency);
    VESSA_NODE_OUTPUT(outNode);
    String outNodeName;
};

struct WaterInfo {
    auto bindings() { return std::tie(color, outNode); }

    VESSA_NODE_INPUT(math::Rgba, color);
    VESSA_NODE_OUTPUT(outNode);
    String outNodeName;
};

struct QuickMaterialInfo {
    auto bindings() { return std::tie(type, color, roughness, specularity, outNode, outColor); }

    VESSA_NODE_INPUT(String, type);
    VESSA_NODE_INPUT(math::Rgba, color);
    VESSA_NODE_INPUT(double, roughness);
    VESSA_NODE_INPUT(double, specularity);
    VESSA_NODE_OUTPUT(outNode);
    VESSA_NODE_OUTPUT(outColor);
    String outNodeName;
};

struct RefMaterialInfo {
    auto bindings() { return std::tuple_cat(std::tie(node), paths.bindings(), std::tie(outNode)); }

    VESSA_NODE_INPUT(interfaces::INode*, node);
    // The referenced file's folder, name and extension, and the outputs of its path.
    PathInfo paths;
    VESSA_NODE_OUTPUT(outNode);
    String outNodeName;
    // The scene read from the referenced file; empty until then.
    Scene scene{nullptr};
    Path path;
};

// The texture channels of a PBR set, in the order of the path outputs.
constexpr int kPbrChannelCount = 14;

struct PbrInfo {
    PbrInfo() = default;
    ~PbrInfo() { delete textureSet; }
    PbrInfo(const PbrInfo&) = delete;
    PbrInfo& operator=(const PbrInfo&) = delete;

    // Forgets what the last preparation resolved and replaces the texture set by a new one when
    // `makeNewSet` asks for it, else by none.
    void reset(bool makeNewSet);

    auto bindings() {
        return std::tie(dir, file, ext, outNode, outColor, outDir, outFile, outExt, outPath,
                        outSummary, outOpacityPath, outColorPath, outRoughnessPath, outMetallicPath,
                        outSpecularPath, outGlossinessPath, outAnisoPath, outAnisoRotationPath,
                        outBumpPath, outNormalPath, outDisplacementPath, outEmissionPath,
                        outScatteringPath, outAoPath);
    }

    VESSA_NODE_INPUT(String, dir);
    VESSA_NODE_INPUT(String, file);
    VESSA_NODE_INPUT(String, ext);
    VESSA_NODE_OUTPUT(outNode);
    VESSA_NODE_OUTPUT(outColor);
    VESSA_NODE_OUTPUT(outDir);
    VESSA_NODE_OUTPUT(outFile);
    VESSA_NODE_OUTPUT(outExt);
    VESSA_NODE_OUTPUT(outPath);
    VESSA_NODE_OUTPUT(outSummary);
    VESSA_NODE_OUTPUT(outOpacityPath);
    VESSA_NODE_OUTPUT(outColorPath);
    VESSA_NODE_OUTPUT(outRoughnessPath);
    VESSA_NODE_OUTPUT(outMetallicPath);
    VESSA_NODE_OUTPUT(outSpecularPath);
    VESSA_NODE_OUTPUT(outGlossinessPath);
    VESSA_NODE_OUTPUT(outAnisoPath);
    VESSA_NODE_OUTPUT(outAnisoRotationPath);
    VESSA_NODE_OUTPUT(outBumpPath);
    VESSA_NODE_OUTPUT(outNormalPath);
    VESSA_NODE_OUTPUT(outDisplacementPath);
    VESSA_NODE_OUTPUT(outEmissionPath);
    VESSA_NODE_OUTPUT(outScatteringPath);
    VESSA_NODE_OUTPUT(outAoPath);
    String outNodeName;
    // The canonical path the texture set was last resolved for.
    Path resolvedPath;
    // What each channel's material input was at that resolution.
    String channelSources[kPbrChannelCount];
    // Owned; null until a preparation needs a set.
    PbrTextureSet* textureSet = nullptr;
};

}  // namespace qm::vessa_sdk::nodes
