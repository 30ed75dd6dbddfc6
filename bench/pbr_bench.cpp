// Resolving a texture set from one file in a folder of 2,000 files (ten sets of seven channel
// files and unrelated images), beside a plain listing of that folder with the same extension
// filter, in one run. A resolve lists the folder once; the rest is the work on the few files that
// share the set's prefix, so it should stay within a small factor of the listing.
//
// Then a PBR material's Prep over a folder holding a set with all fourteen channels, beside the
// resolve of that set alone: the Prep resolves the set and builds the texture and layer graph.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "corelib/file_system.h"
#include "sdk/api/pbr_texture_set_handle.h"
#include "sdk/api/vessa.h"

namespace pbr_bench {
namespace {

constexpr int kSets = 10;
constexpr int kFiles = 2000;
const char* const kChannels[] = {"Color",    "Roughness", "Metallic", "NormalGL",
                                 "NormalDX", "AO",        "Height"};

// A folder of empty files, removed when the program ends.
class TextureFolder {
public:
    TextureFolder() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/vessa-pbr-bench-XXXXXX";
        if (::mkdtemp(pattern.data())) m_path = pattern;
    }
    ~TextureFolder() {
        std::error_code ignored;
        if (!m_path.empty()) std::filesystem::remove_all(m_path, ignored);
    }
    const std::string& path() const { return m_path; }

    void touch(const std::string& name) const {
        if (FILE* file = std::fopen((m_path + "/" + name).c_str(), "wb")) std::fclose(file);
    }

private:
    std::string m_path;
};

// Ten sets of seven channel files among unrelated images, made on first use.
const TextureFolder& folder() {
    static const TextureFolder made = [] {
        TextureFolder folder;
        int made = 0;
        for (int set = 0; set < kSets; ++set)
            for (const char* channel : kChannels)
                folder.touch("Set" + std::to_string(set) + "_" + channel + "_2K.png"), ++made;
        for (int i = 0; made < kFiles; ++i, ++made)
            folder.touch("IMG_" + std::to_string(i) + (i % 4 == 0 ? ".txt" : ".jpg"));
        return folder;
    }();
    return made;
}

// One set with a file for each of the fourteen channels, named by the first word the set looks
// for in each.
const TextureFolder& fullSetFolder() {
    static const TextureFolder made = [] {
        TextureFolder folder;
        const qm::vessa_sdk::PbrTextureSet words;
        for (const char* channel :
             {"opacity", "color", "roughness", "metallic", "specular", "glossiness", "aniso",
              "anisoRotation", "bump", "normal", "displacement", "emission", "scattering", "ao"})
            folder.touch(std::string("Rock_") + words.getMatches(channel)[0].buf() + ".png");
        return folder;
    }();
    return made;
}

void BM_PbrResolveOneFileOf2000(benchmark::State& state) {
    const qm::String file((folder().path() + "/Set4_Roughness_2K.png").c_str());
    qm::vessa_sdk::PbrTextureSet set;
    for (auto _ : state) benchmark::DoNotOptimize(set.resolve(file));
    if (set.numResolvedPaths() != 6) state.SkipWithError("the set was not found");
}
BENCHMARK(BM_PbrResolveOneFileOf2000)->Unit(benchmark::kMicrosecond);

void BM_ListFilesOf2000(benchmark::State& state) {
    const qm::String path(folder().path().c_str());
    const qm::StringVector exts{".png",  ".jpg", ".jpeg", ".bmp", ".tga", ".tif",
                                ".tiff", ".iff", ".dpx",  ".exr", ".hdr"};
    for (auto _ : state) benchmark::DoNotOptimize(qm::fs::listFiles(path, exts));
}
BENCHMARK(BM_ListFilesOf2000)->Unit(benchmark::kMicrosecond);

void BM_PbrResolveFullSet(benchmark::State& state) {
    const qm::String file((fullSetFolder().path() + "/Rock_color.png").c_str());
    qm::vessa_sdk::PbrTextureSet set;
    for (auto _ : state) benchmark::DoNotOptimize(set.resolve(file));
    if (set.numResolvedPaths() != 14) state.SkipWithError("the set lacks a channel");
}
BENCHMARK(BM_PbrResolveFullSet)->Unit(benchmark::kMicrosecond);

void BM_PbrPrepFullSet(benchmark::State& state) {
    qm::vessa_sdk::Scene scene;
    if (!scene.loadDefs("load-core-nodes-only")) return state.SkipWithError("no definitions");
    qm::vessa_sdk::Node pbr = scene.createNode("pbr", "rock");
    pbr.setPath((fullSetFolder().path() + "/Rock_color.png").c_str());
    for (auto _ : state) benchmark::DoNotOptimize(pbr.nodePrep());
    if (!scene.findNode("rock_normalTex")) state.SkipWithError("the set's graph was not built");
}
BENCHMARK(BM_PbrPrepFullSet)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace pbr_bench
