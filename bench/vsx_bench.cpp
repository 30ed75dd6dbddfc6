// Binary scene files of a scene holding one mesh of about 1,000,000 triangles (points, normals,
// uvs and polygon indices, some 28 MB), written and read through the scene file writer and
// reader, beside the C library's fwrite and fread of the same bytes in one run, and beside one
// read() of the whole file into fresh memory. The goal is at least 500 MB/s each way, and a
// scene read within 1.3 times the plain read(). The file lives in the temporary folder (the page
// cache) and is removed when the run ends; wall-clock time is reported. Both reads start from
// fresh memory: the allocator gives back what earlier iterations and benchmarks freed, which it
// would otherwise hand out again with its pages already in place for one side and not the other.
//
// The reader reads each buffer's bytes straight into the block the input keeps; the writer
// passes its bytes through the file's 1 MiB buffer.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "corelib/file.h"
#include "corelib/ref_counted.h"
#include "sdk/files/vsx_format.h"
#include "sdk/files/vsx_reader.h"
#include "sdk/files/vsx_writer.h"
#include "sdk/model/input.h"
#include "sdk/model/node.h"
#include "sdk/scene/scene.h"

namespace vsx_bench {
namespace {

namespace impl = qm::vessa_sdk::impl;
using qm::vessa_sdk::AttrType_Buffer;

// A square grid of 708 × 708 points: 2 × 707 × 707 = 999,698 triangles.
constexpr int kSide = 708;

std::string tempFolder() {
    const char* value = std::getenv("TMPDIR");
    return value && *value ? value : "/tmp";
}

// The file the rows read and write, removed when the program ends.
const std::string& benchFile() {
    static const struct Written {
        std::string path = tempFolder() + "/vessa-vsx-bench-" + std::to_string(::getpid());
        ~Written() { std::remove(path.c_str()); }
    } written;
    return written.path;
}

template <class T>
void setBuffer(impl::Node* node, const char* name, qm::DataType type, const std::vector<T>& data,
               qm::uint64 count) {
    auto* input = static_cast<impl::Input*>(node->createInput(name, AttrType_Buffer));
    qm::BufRef ref;
    ref.ptr = const_cast<T*>(data.data());
    ref.type = type;
    ref.count = count;
    input->setBuffer(ref);
}

impl::Scene& meshScene() {
    static impl::Scene* scene = [] {
        auto* made = static_cast<impl::Scene*>(impl_createScene());
        made->incRef();
        auto* mesh = static_cast<impl::Node*>(made->createNode("mesh", "grid", ""));
        const qm::uint64 points = qm::uint64(kSide) * kSide;
        std::vector<float> positions, normals, uvs;
        for (int y = 0; y < kSide; ++y) {
            for (int x = 0; x < kSide; ++x) {
                positions.insert(positions.end(), {float(x), float(y), float((x * y) % 7)});
                normals.insert(normals.end(), {0.0f, 0.0f, 1.0f});
                uvs.insert(uvs.end(), {float(x) / kSide, float(y) / kSide});
            }
        }
        std::vector<int> polygons;
        for (int y = 0; y + 1 < kSide; ++y) {
            for (int x = 0; x + 1 < kSide; ++x) {
                const int corner = y * kSide + x;
                polygons.insert(polygons.end(), {corner, corner + 1, corner + kSide});
                polygons.insert(polygons.end(), {corner + 1, corner + kSide + 1, corner + kSide});
            }
        }
        setBuffer(mesh, "points", qm::DataType::Pos3f, positions, points);
        setBuffer(mesh, "normals", qm::DataType::Vec3f, normals, points);
        setBuffer(mesh, "uvs", qm::DataType::Vec2f, uvs, points);
        setBuffer(mesh, "polygons", qm::DataType::Int32, polygons, polygons.size());
        return made;
    }();
    return *scene;
}

bool writeScene() {
    qm::File file;
    return file.openWriteBinary(benchFile().c_str()) &&
           impl::writeVsx(meshScene(), file, false, nullptr);
}

// Gives the allocator's free memory back to the system, outside the timed part, so that the
// next read faults in the pages it fills, as a read into a new process's memory does.
void returnFreedMemory(benchmark::State& state) {
    state.PauseTiming();
    malloc_trim(0);
    state.ResumeTiming();
}

qm::uint64 fileSize() {
    qm::File file;
    return file.openReadBinary(benchFile().c_str()) ? file.len() : 0;
}

void BM_VsxWrite(benchmark::State& state) {
    meshScene();
    for (auto _ : state)
        if (!writeScene()) state.SkipWithError("write failed");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(fileSize()));
}
BENCHMARK(BM_VsxWrite)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_VsxRead(benchmark::State& state) {
    if (!writeScene()) state.SkipWithError("write failed");
    for (auto _ : state) {
        returnFreedMemory(state);
        qm::RefersTo<qm::vessa_sdk::interfaces::IScene> handle{impl_createScene()};
        auto* scene = static_cast<impl::Scene*>(handle.impl());
        scene->defineNode("mesh");
        qm::File file;
        if (!file.openReadBinary(benchFile().c_str()) || !impl::readVsxMagic(file) ||
            !impl::readVsx(scene, file, nullptr))
            state.SkipWithError("read failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(fileSize()));
}
BENCHMARK(BM_VsxRead)->Unit(benchmark::kMillisecond)->UseRealTime();

// The twins: the same bytes in one fwrite, and back in one fread.
std::vector<char> fileBytes() {
    std::vector<char> bytes(fileSize());
    if (FILE* in = std::fopen(benchFile().c_str(), "rb")) {
        bytes.resize(std::fread(bytes.data(), 1, bytes.size(), in));
        std::fclose(in);
    }
    return bytes;
}

void BM_VsxTwinFwrite(benchmark::State& state) {
    if (!writeScene()) state.SkipWithError("write failed");
    const std::vector<char> bytes = fileBytes();
    for (auto _ : state) {
        FILE* out = std::fopen(benchFile().c_str(), "wb");
        if (!out || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size())
            state.SkipWithError("fwrite failed");
        if (out) std::fclose(out);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_VsxTwinFwrite)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_VsxTwinFread(benchmark::State& state) {
    if (!writeScene()) state.SkipWithError("write failed");
    std::vector<char> bytes(fileSize());
    for (auto _ : state) {
        FILE* in = std::fopen(benchFile().c_str(), "rb");
        if (!in || std::fread(bytes.data(), 1, bytes.size(), in) != bytes.size())
            state.SkipWithError("fread failed");
        if (in) std::fclose(in);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_VsxTwinFread)->Unit(benchmark::kMillisecond)->UseRealTime();

// The read's own twin: the whole file in one read() into memory allocated for it, as a reader
// that keeps what it reads must.
void BM_VsxTwinReadFresh(benchmark::State& state) {
    if (!writeScene()) state.SkipWithError("write failed");
    const qm::uint64 size = fileSize();
    for (auto _ : state) {
        returnFreedMemory(state);
        const int fd = ::open(benchFile().c_str(), O_RDONLY | O_CLOEXEC);
        auto* bytes = static_cast<char*>(std::malloc(size));
        if (fd < 0 || !bytes || ::read(fd, bytes, size) != ssize_t(size))
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(bytes);
        std::free(bytes);
        if (fd >= 0) ::close(fd);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
}
BENCHMARK(BM_VsxTwinReadFresh)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace vsx_bench
