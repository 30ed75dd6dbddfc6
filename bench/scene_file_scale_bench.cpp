// A scene whose one node lists N others, element by element, in a node array, read from text and
// from the binary form, beside the same N nodes without the array. The array adds a constant
// cost per element: at 2,000 and at 20,000 children a row keeps the same ratio to its twin.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "corelib/file.h"
#include "corelib/ref_counted.h"
#include "corelib/string_io.h"
#include "sdk/files/vsa_reader.h"
#include "sdk/files/vsa_writer.h"
#include "sdk/files/vsx_format.h"
#include "sdk/files/vsx_reader.h"
#include "sdk/files/vsx_writer.h"
#include "sdk/model/input.h"
#include "sdk/model/node.h"
#include "sdk/scene/scene.h"

namespace scene_file_scale_bench {

namespace impl = qm::vessa_sdk::impl;

namespace {

using SceneRef = qm::RefersTo<qm::vessa_sdk::interfaces::IScene>;

impl::Scene& sceneOf(SceneRef& handle) {
    return *static_cast<impl::Scene*>(handle.impl());
}

// N nodes, and with `listed` a node "world" whose "children" array holds each of them.
SceneRef childrenScene(int64_t count, bool listed) {
    SceneRef handle{impl_createScene()};
    impl::Scene& scene = sceneOf(handle);
    auto* world = static_cast<impl::Node*>(scene.createNode("group", "world", ""));
    auto* children =
        static_cast<impl::Input*>(world->createArray("children", qm::vessa_sdk::AttrType_Node));
    for (int64_t i = 0; i < count; ++i) {
        auto* child = scene.createNode("group", ("child" + std::to_string(i)).c_str(), "");
        if (listed) static_cast<impl::Input*>(children->appendElement())->setNode(child);
    }
    return handle;
}

std::string textOf(int64_t count, bool listed) {
    SceneRef scene = childrenScene(count, listed);
    qm::StringIO out;
    impl::writeVsaString(&sceneOf(scene), out, false, nullptr);
    return out.buf();
}

void readText(benchmark::State& state, bool listed) {
    const std::string text = textOf(state.range(0), listed);
    const qm::String source(text.c_str(), text.size());
    for (auto _ : state) {
        SceneRef handle{impl_createScene()};
        if (!impl::parseVsa(&sceneOf(handle), source)) state.SkipWithError("read failed");
    }
}

void BM_VsaReadListedChildren(benchmark::State& state) {
    readText(state, true);
}
void BM_VsaReadChildrenAlone(benchmark::State& state) {
    readText(state, false);
}

std::string binaryFile(int64_t count, bool listed) {
    const char* folder = std::getenv("TMPDIR");
    const std::string path = std::string(folder && *folder ? folder : "/tmp") +
                             "/vessa-scale-bench-" + std::to_string(::getpid()) + ".vsx";
    SceneRef scene = childrenScene(count, listed);
    qm::File out;
    if (!out.openWriteBinary(path.c_str()) || !impl::writeVsx(sceneOf(scene), out, false, nullptr))
        return std::string();
    return path;
}

void readBinary(benchmark::State& state, bool listed) {
    const std::string path = binaryFile(state.range(0), listed);
    for (auto _ : state) {
        SceneRef handle{impl_createScene()};
        qm::File file;
        if (path.empty() || !file.openReadBinary(path.c_str()) || !impl::readVsxMagic(file) ||
            !impl::readVsx(&sceneOf(handle), file, nullptr))
            state.SkipWithError("read failed");
    }
    if (!path.empty()) std::remove(path.c_str());
}

void BM_VsxReadListedChildren(benchmark::State& state) {
    readBinary(state, true);
}
void BM_VsxReadChildrenAlone(benchmark::State& state) {
    readBinary(state, false);
}

}  // namespace

BENCHMARK(BM_VsaReadListedChildren)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VsaReadChildrenAlone)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VsxReadListedChildren)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VsxReadChildrenAlone)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace scene_file_scale_bench
