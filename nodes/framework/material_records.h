#pragma once

#include <mutex>
#include <tuple>

#include "corelib/path.h"
#include "nodes/framework/input_info.h"
#include "nodes/framework/node_info.h"
#include "nodes/framework/utility_records.h"
#include "sdk/api/pbr_texture_set_handle.h"
#include "sdk/api/scene_handle.h"

// The records of the material node types. Each keeps the name of the top node its Prep generates
// (outNodeName), which Eval returns for "outNode".
namespace qm::vessa_sdk::nodes {

// The name of a material's generated top node. Two threads may prepare one material at once (two
// references naming it) while others read its outNode: a Prep runs whole under prepLock, so one
// thread at a time refreshes the bindings and builds and prepares the graph (recursive, should a
// generated node's preparation come back to this one), and the name has a lock of its own that
// nothing holds while calling out, so a reader never waits for a Prep.
class GeneratedNodeName {
public:
    std::recursive_mutex& prepLock() const { return m_prepLock; }
    void set(const String& name) {
        std::lock_guard hold(m_nameLock);
        m_name = name;
    }
    String get() const {
        std::lock_guard hold(m_nameLock);
        return m_name;
    }

private:
    mutable std::recursive_mutex m_prepLock;
    mutable std::mutex m_nameLock;
    String m_name;
};

// "carPaint", "principled" and "uber", which read their inputs through the node.
struct SmartInfo {
    auto bindings() { return std::tie(outNode); }

    VESSA_NODE_OUTPUT(outNode);
    GeneratedNodeName outNodeName;
};

// "ceramic", "glass", "plastic" and "urethane": a colour and two Real inputs, whose names each
// type gives the record when Init makes it.
struct BasicMaterialInfo {
    BasicMaterialInfo(const String& firstName, const String& secondName)
        : first(firstName), second(secondName) {}

    auto bindings() { return std::tie(color, first, second, outNode); }

    VESSA_NODE_INPUT(math::Rgba, color);
    InputInfo<double> first;
    InputInfo<double> second;
    VESSA_NODE_OUTPUT(outNode);
    GeneratedNodeName outNodeName;
};

// Init of a BasicMaterialInfo with the names of one type's two Real inputs.
template <BindingText firstName, BindingText secondName>
bool initBasicMaterialInfo(const interfaces::INode* node, void** slot) {
    return initNodeInfo<BasicMaterialInfo>(node, slot, bindingName<firstName>(),
                                           bindingName<secondName>());
}
constexpr auto initCeramicInfo = &initBasicMaterialInfo<"specularity", "roughness">;
constexpr auto initGlassInfo = &initBasicMaterialInfo<"roughness", "ior">;
constexpr auto initPlasticInfo = &initBasicMaterialInfo<"roughness", "specularity">;
constexpr auto initUrethaneInfo = &initBasicMaterialInfo<"roughness", "translucence">;

struct MetalInfo {
    auto bindings() { return std::tie(type, color, roughness, outNode); }

    VESSA_NODE_INPUT(String, type);
    VESSA_NODE_INPUT(math::Rgba, color);
    VESSA_NODE_INPUT(double, roughness);
    VESSA_NODE_OUTPUT(outNode);
    GeneratedNodeName outNodeName;
};

struct PolypropyleneInfo {
    auto bindings() { return std::tie(color, transparency, outNode); }

    VESSA_NODE_INPUT(math::Rgba, color);
    VESSA_NODE_INPUT(double, transparency);
    VESSA_NODE_OUTPUT(outNode);
    GeneratedNodeName outNodeName;
};

struct WaterInfo {
    auto bindings() { return std::tie(color, outNode); }

    VESSA_NODE_INPUT(math::Rgba, color);
    VESSA_NODE_OUTPUT(outNode);
    GeneratedNodeName outNodeName;
};

struct QuickMaterialInfo {
    auto bindings() { return std::tie(type, color, roughness, specularity, outNode, outColor); }

    VESSA_NODE_INPUT(String, type);
    VESSA_NODE_INPUT(math::Rgba, color);
    VESSA_NODE_INPUT(double, roughness);
    VESSA_NODE_INPUT(double, specularity);
    VESSA_NODE_OUTPUT(outNode);
    VESSA_NODE_OUTPUT(outColor);
    GeneratedNodeName outNodeName;
};

struct RefMaterialInfo {
    auto bindings() { return std::tuple_cat(std::tie(node), paths.bindings(), std::tie(outNode)); }

    VESSA_NODE_INPUT(interfaces::INode*, node);
    // The referenced file's folder, name and extension, and the outputs of its path.
    PathInfo paths;
    VESSA_NODE_OUTPUT(outNode);
    GeneratedNodeName outNodeName;
    // The scene read from the referenced file; empty until then.
    Scene scene{nullptr};
    // The canonical path and modification time of the file last read, and the name of the copy
    // made from it: an unchanged file whose copy is still in the scene is not read again.
    String path;
    uint64 mtime = 0;
    String copyName;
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
    GeneratedNodeName outNodeName;
    // The canonical path the texture set was last resolved for.
    Path resolvedPath;
    // What each channel's material input was at that resolution.
    String channelSources[kPbrChannelCount];
    // Owned; null until a preparation needs a set.
    PbrTextureSet* textureSet = nullptr;
};

}  // namespace qm::vessa_sdk::nodes
