// The text scene format on a large mesh, in MB/s of text: writing a scene that holds a mesh of
// N triangles (points, normals, uvs and polygon indices) and reading that text into a new scene.
// The twins print the same numbers with snprintf("%.9g") and read them back with strtof: the
// C library's own way through the same amount of numeric text.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "corelib/ref_counted.h"
#include "corelib/string_io.h"
#include "sdk/files/vsa_reader.h"
#include "sdk/files/vsa_writer.h"
#include "sdk/model/input.h"
#include "sdk/model/node.h"
#include "sdk/scene/scene.h"

namespace vsa_bench {

namespace impl = qm::vessa_sdk::impl;
using qm::vessa_sdk::AttrType_Buffer;

namespace {

// Flat arrays: three floats for a point or a normal, two for a uv, three indices for a triangle.
struct Mesh {
    std::vector<float> points, normals, uvs;
    std::vector<int32_t> polygons;
};

// A grid of about N triangles, two per cell, with a gentle height field.
Mesh gridMesh(int64_t triangles) {
    // Points along one edge. For 10000 triangles, sqrt(5000) is 70.7, so side is 71 and the grid
    // has 2 * 70 * 70 = 9800 triangles; for 1000000 it is 708, with 999698. The minimum of 2 keeps
    // one cell in the smallest grid and side - 1 above zero in the divisions below.
    const int side = std::max(2, int(std::sqrt(double(triangles) / 2.0)) + 1);
    Mesh mesh;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const float u = float(x) / float(side - 1), v = float(y) / float(side - 1);
            const float h = 0.1f * std::sin(7.3f * u) * std::cos(5.1f * v);
            mesh.points.insert(mesh.points.end(), {u * 10.0f, h, v * 10.0f});
            mesh.normals.insert(mesh.normals.end(), {-0.3f * h, 0.95f, 0.1f * u});
            mesh.uvs.insert(mesh.uvs.end(), {u, v});
        }
    }
    for (int y = 0; y + 1 < side; ++y) {
        for (int x = 0; x + 1 < side; ++x) {
            // a and b are neighbours in one row, c and d the points below them in the next. The
            // two triangles share the diagonal a-d: with side 71 the first cell gives 0 1 72 and 0
            // 72 71.
            const int32_t a = y * side + x, b = a + 1, c = a + side, d = c + 1;
            mesh.polygons.insert(mesh.polygons.end(), {a, b, d, a, d, c});
        }
    }
    return mesh;
}

// Describes the vector's storage as a typed buffer and sets it on a new input. The count is in
// elements, not floats: 15123 floats with 3 components are 5041 points. The cast is unchecked and
// relies on createInput returning an impl::Input for a buffer attribute.
template <class T>
void setBuffer(impl::Node* node, const char* name, qm::DataType type, std::vector<T>& values,
               size_t components) {
    qm::BufRef ref;
    ref.ptr = values.data();
    ref.type = type;
    ref.count = values.size() / components;
    static_cast<impl::Input*>(node->createInput(name, AttrType_Buffer))->setBuffer(ref);
}

struct MeshScene {
    qm::RefersTo<qm::vessa_sdk::interfaces::IScene> handle{impl_createScene()};
    // Initialised from handle, so it must stay declared after it: members are initialised in the
    // order of declaration.
    impl::Scene& scene = *static_cast<impl::Scene*>(handle.impl());

    explicit MeshScene(int64_t triangles) {
        Mesh mesh = gridMesh(triangles);
        auto* node = static_cast<impl::Node*>(scene.createNode("mesh", "grid", ""));
        setBuffer(node, "points", qm::DataType::Pos3f, mesh.points, 3);
        setBuffer(node, "normals", qm::DataType::Vec3f, mesh.normals, 3);
        setBuffer(node, "uvs", qm::DataType::Vec2f, mesh.uvs, 2);
        // One component, so the count is that of the indices, three for each triangle, not that of
        // the triangles.
        setBuffer(node, "polygons", qm::DataType::Int32, mesh.polygons, 1);
    }
    std::string text() {
        qm::StringIO out;
        impl::writeVsaString(&scene, out, false, nullptr);
        return out.buf();
    }
};

void BM_VsaWriteMesh(benchmark::State& state) {
    MeshScene mesh(state.range(0));
    size_t bytes = 0;
    for (auto _ : state) {
        // A new output for each iteration, so every write starts from an empty text and its growth
        // is part of the time.
        qm::StringIO out;
        impl::writeVsaString(&mesh.scene, out, false, nullptr);
        bytes = out.len();
        benchmark::DoNotOptimize(out.buf());
    }
    // The bytes are those of the last write; the scene does not change between iterations, so one
    // length stands for all of them.
    state.SetBytesProcessed(int64_t(bytes) * state.iterations());
}

void BM_VsaReadMesh(benchmark::State& state) {
    // The scene is a temporary that is gone after this statement; only its text is kept for the
    // loop.
    const std::string text = MeshScene(state.range(0)).text();
    const qm::String source(text.c_str(), text.size());
    for (auto _ : state) {
        // Each parse gets an empty scene of its own. Creating and releasing that scene falls
        // inside the loop, so it is timed with the parse.
        qm::RefersTo<qm::vessa_sdk::interfaces::IScene> handle{impl_createScene()};
        benchmark::DoNotOptimize(impl::parseVsa(static_cast<impl::Scene*>(handle.impl()), source));
    }
    state.SetBytesProcessed(int64_t(text.size()) * state.iterations());
}

// The floats of the mesh, as the twins print and read them.
std::vector<float> meshFloats(int64_t triangles) {
    Mesh mesh = gridMesh(triangles);
    std::vector<float> all = mesh.points;
    all.insert(all.end(), mesh.normals.begin(), mesh.normals.end());
    all.insert(all.end(), mesh.uvs.begin(), mesh.uvs.end());
    // Indices are turned into floats without loss: the larger grid has 501264 points, well below
    // 2^24, up to which a float holds every whole number.
    for (int32_t index : mesh.polygons) all.push_back(float(index));
    return all;
}

std::string printedFloats(const std::vector<float>& values) {
    std::string text;
    char number[32];
    for (float value : values) {
        // Both arguments are evaluated before append runs, so number is already filled when it is
        // read. Nine significant digits bring a float back exactly, and the longest form, such as
        // -1.23456789e-38 with its space, takes 16 of the 32 characters.
        text.append(number, size_t(std::snprintf(number, sizeof number, "%.9g ", value)));
    }
    return text;
}

void BM_PrintfFloats(benchmark::State& state) {
    const std::vector<float> values = meshFloats(state.range(0));
    size_t bytes = 0;
    for (auto _ : state) {
        const std::string text = printedFloats(values);
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(int64_t(bytes) * state.iterations());
}

void BM_StrtofFloats(benchmark::State& state) {
    const std::string text = printedFloats(meshFloats(state.range(0)));
    for (auto _ : state) {
        std::vector<float> values;
        // Stops at the closing null. The spaces after a number must be skipped here: at the last
        // one strtof would find no number and leave end at p, and the loop would not advance. The
        // const_cast only suits strtof's end pointer; the text is not written to.
        for (char* p = const_cast<char*>(text.c_str()); *p;) {
            char* end = nullptr;
            values.push_back(std::strtof(p, &end));
            p = end;
            while (*p == ' ') ++p;
        }
        benchmark::DoNotOptimize(values.data());
    }
    state.SetBytesProcessed(int64_t(text.size()) * state.iterations());
}

}  // namespace

// Each format benchmark is registered next to its twin with the same sizes, so the two figures to
// compare stand together in the output.
BENCHMARK(BM_VsaWriteMesh)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrintfFloats)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VsaReadMesh)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StrtofFloats)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace vsa_bench
