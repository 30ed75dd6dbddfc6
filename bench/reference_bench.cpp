// A reference node's Prep: the first one reads the file and copies its world in; a second one
// with nothing changed only compares the stamps of the files read. Likewise a reference
// material's: the first reads the file and copies its material in; a later one with the file
// unchanged and the copy still in the document prepares the copy again.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "sdk/api/vessa.h"

namespace qm::vessa_sdk::reference_bench {
namespace {

constexpr int kMeshes = 200;

// A scene file of kMeshes meshes under its world and one material, in a folder removed at the
// end.
class ReferencedFile {
public:
    ReferencedFile() {
        char name[] = "/tmp/vessa-bench-XXXXXX";
        if (!mkdtemp(name)) return;
        m_folder = name;
        Scene scene;
        scene.loadDefs("load-core-nodes-only");
        Node world = scene.world(true);
        for (int i = 0; i < kMeshes; ++i)
            scene.createNode("mesh", ("mesh" + std::to_string(i)).c_str()).parentTo(world);
        scene.createNode("ceramic", "stone");
        m_written = scene.write((m_folder + "/scene.vsa").c_str());
    }
    ~ReferencedFile() {
        std::error_code ignored;
        if (!m_folder.empty()) std::filesystem::remove_all(m_folder, ignored);
    }
    bool written() const { return m_written; }
    const std::string& folder() const { return m_folder; }

private:
    std::string m_folder;
    bool m_written = false;
};

// The node types that refer to the file, by the benchmark's argument.
const char* const kReferringTypes[] = {"reference", "refMaterial"};

// A document holding one node of the argument's type that refers to the file, prepared once. Made
// in SetUp: fixtures are constructed when the benchmarks are registered, before main.
class ReferencePrep : public benchmark::Fixture {
public:
    void SetUp(benchmark::State& state) override {
        m_made = std::make_unique<Made>();
        if (!m_made->file.written() || !m_made->host.loadDefs("load-core-nodes-only")) {
            state.SkipWithError("no scene file to reference");
            return;
        }
        node() = m_made->host.createNode(kReferringTypes[state.range(0)], "ref");
        node().setPath(m_made->file.folder().c_str(), "scene", ".vsa");
        node().nodePrep();
    }
    void TearDown(benchmark::State&) override { m_made.reset(); }

protected:
    Node& node() { return m_made->node; }
    Scene& host() { return m_made->host; }

private:
    struct Made {
        ReferencedFile file;
        Scene host;
        Node node;
    };
    std::unique_ptr<Made> m_made;
};

BENCHMARK_DEFINE_F(ReferencePrep, ReadAndClone)(benchmark::State& state) {
    for (auto _ : state) {
        // A changed children hash empties the stamps: every Prep reads the file again.
        node().input("_hash") = uint64(0);
        node().nodePrep();
    }
}
BENCHMARK_REGISTER_F(ReferencePrep, ReadAndClone)->Arg(0)->Unit(benchmark::kMillisecond);

BENCHMARK_DEFINE_F(ReferencePrep, NothingChanged)(benchmark::State& state) {
    for (auto _ : state) node().nodePrep();
}
BENCHMARK_REGISTER_F(ReferencePrep, NothingChanged)->Arg(0)->Unit(benchmark::kMillisecond);

BENCHMARK_DEFINE_F(ReferencePrep, ReadAndCopyMaterial)(benchmark::State& state) {
    for (auto _ : state) {
        // Without its copy in the document, a Prep reads the file and copies the material again.
        state.PauseTiming();
        host().removeNode(node().output("outNode").asString());
        state.ResumeTiming();
        node().nodePrep();
    }
}
BENCHMARK_REGISTER_F(ReferencePrep, ReadAndCopyMaterial)->Arg(1)->Unit(benchmark::kMillisecond);

BENCHMARK_DEFINE_F(ReferencePrep, MaterialCopyReused)(benchmark::State& state) {
    for (auto _ : state) node().nodePrep();
}
BENCHMARK_REGISTER_F(ReferencePrep, MaterialCopyReused)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qm::vessa_sdk::reference_bench
