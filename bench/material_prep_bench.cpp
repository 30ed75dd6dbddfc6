// Preparing 1,000 ceramics beside creating and setting the nodes and values of their graphs
// directly: the gap is what the material's Prep adds (bindings, lookups by name, mirroring).
#include <benchmark/benchmark.h>

#include "sdk/api/vessa.h"

namespace qm::vessa_sdk {
namespace {

constexpr int kMaterials = 1000;

// Runs `timed` on a document holding kMaterials fresh ceramics "m0".."m999", emptied after.
template <class Timed>
void overCeramics(benchmark::State& state, Timed timed) {
    Scene scene;
    if (!scene.loadDefs("load-core-nodes-only")) {
        state.SkipWithError("no built-in definitions");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        NodeVector materials;
        for (int i = 0; i < kMaterials; ++i)
            materials.push_back(scene.createNode("ceramic", String::format("m%d", i)));
        state.ResumeTiming();
        for (const Node& material : materials) timed(scene, material);
        state.PauseTiming();
        scene.clearNodes();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kMaterials);
}

void BM_CeramicPrep(benchmark::State& state) {
    overCeramics(state, [](Scene&, Node material) { material.nodePrep(); });
}
BENCHMARK(BM_CeramicPrep)->Unit(benchmark::kMillisecond);

// The same graph made by hand: the two nodes and the values a ceramic's Prep writes, the common
// inputs it hands to the base included.
void BM_CeramicGraphByHand(benchmark::State& state) {
    overCeramics(state, [](Scene& scene, Node material) {
        Node base = scene.createNode("conductor", material.id() + "_base");
        Node coat = scene.createNode("layer", material.id() + "_layer");
        for (const char* text : {"name", "_libID", "_libPrefix"})
            base.input(text).setString(material.input(text).asString());
        base.input("opacity").setReal(material.input("opacity").asReal());
        base.input("priority").setInt(material.input("priority").asInt());
        base.input("id").setRgba(material.input("id").asRgba());
        base.input("normal").setVec3(material.input("normal").asVec3());
        base.input("bevel").setNode(material.input("bevel").asNode());
        base.input("layer").setNode(coat);
        base.input("reflectance").setRgba(material.input("color").asRgba());
        base.input("roughness").setReal(92.5);
        coat.input("ior").setReal(material.input("specularity").asReal() * 0.2 + 1.35);
        coat.input("roughness").setReal(material.input("roughness").asReal() * 0.5);
    });
}
BENCHMARK(BM_CeramicGraphByHand)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qm::vessa_sdk
