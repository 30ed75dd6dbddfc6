// Resolving a texture set from one file in a folder of 2,000 files (ten sets of seven channel
// files and unrelated images), beside a plain listing of that folder with the same extension
// filter, in one run. A resolve lists the folder once; the rest is the work on the few files that
// share the set's prefix, so it should stay within a small factor of the listing.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "corelib/file_system.h"
#include "sdk/api/pbr_texture_set_handle.h"

namespace {

constexpr int kSets = 10;
constexpr int kFiles = 2000;
const char* const kChannels[] = {"Color",    "Roughness", "Metallic", "NormalGL",
                                 "NormalDX", "AO",        "Height"};

// The folder, made on first use and removed when the program ends.
class TextureFolder {
public:
    TextureFolder() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/vessa-pbr-bench-XXXXXX";
        if (::mkdtemp(pattern.data())) m_path = pattern;
        int made = 0;
        for (int set = 0; set < kSets; ++set)
            for (const char* channel : kChannels)
                touch("Set" + std::to_string(set) + "_" + channel + "_2K.png"), ++made;
        for (int i = 0; made < kFiles; ++i, ++made)
            touch("IMG_" + std::to_string(i) + (i % 4 == 0 ? ".txt" : ".jpg"));
    }
    ~TextureFolder() {
        std::error_code ignored;
        if (!m_path.empty()) std::filesystem::remove_all(m_path, ignored);
    }
    const std::string& path() const { return m_path; }

private:
    void touch(const std::string& name) const {
        if (FILE* file = std::fopen((m_path + "/" + name).c_str(), "wb")) std::fclose(file);
    }
    std::string m_path;
};

const TextureFolder& folder() {
    static const TextureFolder made;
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

}  // namespace
