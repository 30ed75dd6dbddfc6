// A reference node's Prep: the first one reads the file and copies its world in; a second one
// with nothing changed only compares the stamps of the files read.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "sdk/api/vessa.h"

namespace qm::vessa_sdk {
namespace {

constexpr int kMeshes = 200;

// A scene file of kMeshes meshes under its world, in a folder removed at the end.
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

// A document holding one reference node to the file, prepared once. Made in SetUp: fixtures are
// constructed when the benchmarks are registered, before main.
class ReferencePrep : public benchmark::Fixture {
public:
    void SetUp(benchmark::State& state) override {
        m_made = std::make_unique<Made>();
        if (!m_made->file.written() || !m_made->host.loadDefs("load-core-nodes-only")) {
            state.SkipWithError("no scene file to reference");
            return;
        }
        node() = m_made->host.createNode("reference", "ref");
        node().setPath(m_made->file.folder().c_str(), "scene", ".vsa");
        node().nodePrep();
    }
    void TearDown(benchmark::State&) override { m_made.reset(); }

protected:
    Node& node() { return m_made->node; }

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
BENCHMARK_REGISTER_F(ReferencePrep, ReadAndClone)->Unit(benchmark::kMillisecond);

BENCHMARK_DEFINE_F(ReferencePrep, NothingChanged)(benchmark::State& state) {
    for (auto _ : state) node().nodePrep();
}
BENCHMARK_REGISTER_F(ReferencePrep, NothingChanged)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qm::vessa_sdk
