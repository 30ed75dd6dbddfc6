// The quick material: its `type` picks one of the preset graphs, whose top node outNode names.
// A colour texture's alpha and normal channels reach the graph on their own when the material's
// opacity and normal are left as they are; outColor passes the colour through.
#include <algorithm>
#include <cmath>
#include <string_view>

#include "corelib/path.h"
#include "nodes/framework/record_entry_points.h"
#include "nodes/materials/lobes.h"
#include "nodes/materials/quick_presets.h"

namespace qm::vessa_sdk::nodes {
namespace {

struct Preset {
    std::string_view type;
    Node (*build)(const QuickInputs&);
};
// Tried in order; a type text matching none, "diffuse" included, takes the diffuse graph.
constexpr Preset kPresets[] = {
    {"plastic", buildQuickPlastic}, {"ceramic", buildQuickCeramic},
    {"metal", buildQuickMetal},     {"glass", buildQuickGlass},
    {"gem", buildQuickGem},         {"archGlass", buildQuickArchGlass},
    {"liquid", buildQuickLiquid},   {"emitter", buildQuickEmitter},
    {"leaf", buildQuickLeaf},
};

Node buildPreset(const QuickInputs& in, const String& type) {
    const std::string_view text(type.buf());
    for (const Preset& preset : kPresets)
        if (preset.type == text) return preset.build(in);
    return buildQuickDiffuse(in);
}

// Connects `name` on the top node, or on each mixed material of a mixer top (whose own input is
// disconnected), to `source`; an empty source disconnects.
void handOver(const Node& top, const char* name, const Output& source) {
    if (!top.isTypeOf("blendMaterial")) {
        inputOf(top, name).connect(source);
        return;
    }
    inputOf(top, name).disconnect();
    const Input materials = inputOf(top, "materials");
    for (uint64 i = 0; materials && i < materials.inputCount(); ++i) {
        const Node mixed = memberOf(materials, i, "material").asNode(false);
        if (mixed) inputOf(mixed, name).connect(source);
    }
}

// The channel `output` of the colour's texture when it stands in for the material's own input,
// else the output the material's input is connected to.
Output channelSource(const Input& own, bool automatic, const Node& texture, const char* output) {
    return automatic ? texture.findOutput(output) : own.output();
}

MaterialGraph buildQuick(const Node& material, const Scene& scene) {
    const String type = inputOf(material, "type").asString(true);
    const Input opacity = inputOf(material, "opacity");
    const Input normal = inputOf(material, "normal");
    const QuickInputs in{material,
                         scene,
                         material.id() + "_" + type,
                         std::clamp(inputOf(material, "roughness").asReal(true), 0.0, 100.0),
                         std::clamp(inputOf(material, "specularity").asReal(true), 0.0, 1.0),
                         std::clamp(inputOf(material, "translucence").asReal(true), 0.0, 1.0)};
    const Output colorSource = inputOf(material, "color").output();
    const Node texture = colorSource ? colorSource.node() : Node();
    const bool fileExists =
        texture && texture.isPath() && qm::Path(texture.asPath(), true).isFile();
    const bool autoAlpha = fileExists && !opacity.connected() &&
                           std::fabs(opacity.asReal(false) - 100.0) < 1e-12 &&
                           texture.hasOutput("outAlpha");
    const bool autoNormal = fileExists && !normal.connected() && texture.hasOutput("outNormal");

    const Node top = buildPreset(in, type);
    handOver(top, "opacity", channelSource(opacity, autoAlpha, texture, "outAlpha"));
    handOver(top, "normal", channelSource(normal, autoNormal, texture, "outNormal"));
    inputOf(top, "bevel").setNode(inputOf(material, "bevel").asNode(false));
    if (top.isTypeOf("blendMaterial")) inputOf(top, "normal").disconnect();
    // The top node itself is prepared by whoever follows outNode.
    MaterialGraph graph{top, {}};
    for (const Node& upstream : top.dependencies(true, false)) graph.prepared.push_back(upstream);
    return graph;
}

bool evaluateQuick(EvalCtx* ctx, void* out) {
    const QuickMaterialInfo* record = evalRecord<QuickMaterialInfo>(ctx);
    if (!record || !out) return false;
    if (record->outColor.output && ctx->output() == record->outColor.output)
        return answer(out, record->color.current(ctx));
    return evaluateOutNode<QuickMaterialInfo>(ctx, out);
}

// The priority a type gives: liquids above glasses above everything else.
int64 typePriority(const String& type) {
    if (type == "liquid") return 2;
    return type == "glass" || type == "gem" || type == "archGlass" ? 1 : 0;
}

}  // namespace
}  // namespace qm::vessa_sdk::nodes

using qm::vessa_sdk::EvalCtx;
using qm::vessa_sdk::interfaces::IInput;
using qm::vessa_sdk::interfaces::INode;
namespace nodes = qm::vessa_sdk::nodes;

QM_C_API bool quickMaterialInit(const INode* node, void** slot) {
    return nodes::initNodeInfo<nodes::QuickMaterialInfo>(node, slot);
}

// The previous top node's name stays readable while the graph is rebuilt.
QM_C_API bool quickMaterialPrep(const INode* node, void* data) {
    return nodes::prepareMaterial<nodes::QuickMaterialInfo>(node, data, nodes::buildQuick, false);
}

QM_C_API bool quickMaterialEval(EvalCtx* ctx, void* out) {
    return nodes::evaluateQuick(ctx, out);
}

QM_C_API bool quickMaterialFree(const INode* node, void** slot) {
    return nodes::freeNodeInfo<nodes::QuickMaterialInfo>(node, slot);
}

QM_C_API void quickMaterialChanged(const IInput* changed) {
    if (!changed) return;
    const qm::vessa_sdk::Input input(const_cast<IInput*>(changed));
    const qm::vessa_sdk::Node node = input.node();
    if (!node || input.name() != "type") return;
    const qm::String type = nodes::inputOf(node, "type").asString(false);
    nodes::inputOf(node, "priority").setInt(nodes::typePriority(type));
}
