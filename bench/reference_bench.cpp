// A reference node's Prep: the first one reads the file and copies its world in; a second one
// with nothing changed only compares the stamps of the files read.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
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

// A document holding one reference node to the file; null when the set-up failed.
Node referenceTo(Scene& host, const ReferencedFile& file, benchmark::State& state) {
    if (!file.written() || !host.loadDefs("load-core-nodes-only")) {
        state.SkipWithError("no scene file to reference");
        return Node();
    }
    Node node = host.createNode("reference", "ref");
    node.setPath(file.folder().c_str(), "scene", ".vsa");
    return node;
}

void BM_ReferencePrepReadAndClone(benchmark::State& state) {
    ReferencedFile file;
    Scene host;
    Node node = referenceTo(host, file, state);
    if (!node) return;
    node.nodePrep();
    for (auto _ : state) {
        // A changed children hash empties the stamps: every Prep reads the file again.
        node.input("_hash") = uint64(0);
        node.nodePrep();
    }
}
BENCHMARK(BM_ReferencePrepReadAndClone)->Unit(benchmark::kMillisecond);

void BM_ReferencePrepNothingChanged(benchmark::State& state) {
    ReferencedFile file;
    Scene host;
    Node node = referenceTo(host, file, state);
    if (!node) return;
    node.nodePrep();
    for (auto _ : state) node.nodePrep();
}
BENCHMARK(BM_ReferencePrepNothingChanged)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qm::vessa_sdk
