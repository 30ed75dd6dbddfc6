// Preparing 1,000 ceramics beside creating and setting the nodes and values of their graphs
// directly: the gap is what the material's Prep adds (bindings, lookups by name, mirroring).
// Then, per shading sample, the evaluated read of an input the Prep mirrored from a connected
// texture beside the read of that texture's output itself: the generated input adds nothing.
// And 1,000 ubers prepared again beside their first Prep.
#include <benchmark/benchmark.h>

#include "sdk/api/vessa.h"
#include "sdk/defs/lib_info.h"
#include "sdk/model/node.h"

QM_C_API bool quickMaterialEval(qm::vessa_sdk::EvalCtx* ctx, void* out);

namespace qm::vessa_sdk::material_prep_bench {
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

// 1,000 ubers prepared when every node of their graphs already exists, beside the first 1,000
// Preps that create them: what finding the generated nodes again costs against making them.
void uberPreps(benchmark::State& state, bool again) {
    Scene scene;
    if (!scene.loadDefs("load-core-nodes-only")) {
        state.SkipWithError("no built-in definitions");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        scene.clearNodes();
        NodeVector materials;
        for (int i = 0; i < kMaterials; ++i)
            materials.push_back(scene.createNode("uber", String::format("u%d", i)));
        if (again)
            for (Node& material : materials) material.nodePrep();
        state.ResumeTiming();
        for (Node& material : materials) material.nodePrep();
    }
    state.SetItemsProcessed(state.iterations() * kMaterials);
}
void BM_UberFirstPrep(benchmark::State& state) {
    uberPreps(state, false);
}
BENCHMARK(BM_UberFirstPrep)->Unit(benchmark::kMillisecond);
void BM_UberPrepAgain(benchmark::State& state) {
    uberPreps(state, true);
}
BENCHMARK(BM_UberPrepAgain)->Unit(benchmark::kMillisecond);

// A ceramic and a quick material whose colours are connected to the Real output "out" of a node
// of the test plug-in (answering 0.5), prepared; the plug-in stays loaded for the run.
struct MirroredTexture {
    MirroredTexture() {
        if (!scene.loadDefs("load-core-nodes-only") || !library->load(VESSA_TEST_NODE_LIBRARY) ||
            !library->bindNodeEntryPoints("tstValue"))
            return;
        auto* texture = static_cast<impl::Node*>(scene.createNode("tstValue", "tex").impl());
        if (!texture->bindEntryPoints(library) || !texture->nodeInit()) return;
        *static_cast<double*>(texture->data()) = 0.5;
        output = texture->createOutput("out", AttrType_Real);
        Node material = scene.createNode("ceramic", "m");
        if (!material.input("color").connect(Output(output)) || !material.nodePrep()) return;
        reflectance = scene.findNode("m_base").input("reflectance").impl();
        Node quick = scene.createNode("quickMaterial", "q");
        if (!quick.input("color").connect(Output(output)) || !quick.nodePrep()) return;
        quickColor = quick.output("outColor").impl();
        quickRecord = static_cast<impl::Node*>(quick.impl())->data();
    }
    bool ok() const { return reflectance && reflectance->output() == output && quickRecord; }

    Scene scene;
    impl::LibInfo* library = new impl::LibInfo;
    interfaces::IOutput* output = nullptr;
    interfaces::IInput* reflectance = nullptr;
    interfaces::IOutput* quickColor = nullptr;
    void* quickRecord = nullptr;
};

MirroredTexture& mirrored() {
    static MirroredTexture* made = new MirroredTexture;
    return *made;
}

// Runs `read` (value, graph) -> bool as one shading sample; the value must come out as 0.5.
template <class Read>
void sampleReads(benchmark::State& state, Read read) {
    MirroredTexture& graph = mirrored();
    if (!graph.ok()) {
        state.SkipWithError("the mirrored graph was not made");
        return;
    }
    math::Rgba value;
    for (auto _ : state) {
        benchmark::DoNotOptimize(read(value));
        benchmark::DoNotOptimize(value);
    }
    if (value.r != 0.5) state.SkipWithError("the read gave another value");
}

void BM_GeneratedInputEvaluatedRead(benchmark::State& state) {
    const interfaces::IInput* input = mirrored().reflectance;
    EvalCtx ctx = EvalCtx::make(input);
    sampleReads(state, [&](math::Rgba& value) { return input->asRgba(value, true, &ctx); });
}
BENCHMARK(BM_GeneratedInputEvaluatedRead);

void BM_TextureOutputDirectRead(benchmark::State& state) {
    const interfaces::IOutput* output = mirrored().output;
    EvalCtx ctx = EvalCtx::make(output);
    sampleReads(state, [&](math::Rgba& value) { return output->asRgba(value, &ctx); });
}
BENCHMARK(BM_TextureOutputDirectRead);

// The quick material's outColor passes the connected colour through: its Eval beside the direct
// read above.
void BM_QuickMaterialOutColorEval(benchmark::State& state) {
    EvalCtx ctx = EvalCtx::make(mirrored().quickColor);
    ctx.setData(mirrored().quickRecord);
    sampleReads(state, [&](math::Rgba& value) { return quickMaterialEval(&ctx, &value); });
}
BENCHMARK(BM_QuickMaterialOutColorEval);

}  // namespace
}  // namespace qm::vessa_sdk::material_prep_bench
