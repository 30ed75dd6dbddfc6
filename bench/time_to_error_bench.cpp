// The shipped room, and the furnace with its sphere made a 10^6-triangle mesh (built through the
// public SDK in this process, apps/mesh_furnace/mesh_furnace.h), each rendered at 16, 64 and 256
// samples per pixel on every processor and on one thread (the twin), at the scenes' own 512 x 512
// and at 64 x 64 (the smoke run's size), each reporting its wall time, samples per second and
// mean squared error against the scene's long reference, and each thread count the time it needs
// to reach the error of the scene's 64-spp render on every processor. The time is the render's
// alone, from the start to the stop, as vessa_render's end line reports it (for the mesh, its
// preparation too); the samples are the nominal ones, samples per pixel x pixels (the render parks
// quiet pixels early, so the furnaces' uniform dome takes fewer); the error is over every pixel
// and channel of the linear EXR. These are the figures another renderer's are set beside
// (scenes/README.md). The figures to reach, at 512 x 512: every processor gives at least 0.7 x
// their count x the one-thread rate, and the time per sample stays within 10 % between 16 and
// 256 spp. At 64 x 64 a render's start and its iterations' hand-overs, a few hundredths of a
// second, outweigh a 16-spp render's sampling on every processor. The 16-spp rows on every
// processor also give the denoised render's error and the decibels the denoiser gains; at the
// default seed the room's error at 16 spp is mostly the colour its two wavelength sets give every
// pixel alike, which no denoiser takes away.
#include <OpenImageIO/imagebuf.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "apps/mesh_furnace/mesh_furnace.h"
#include "sdk/api/engine.h"
#include "sdk/api/input_handle.h"
#include "sdk/api/scene_handle.h"

namespace time_to_error_bench {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kReferenceSpp = 1024;
constexpr int kReferenceSeed = 1000;

// The linear pixels of a `side` x `side` EXR, empty when it cannot be read.
std::vector<float> readPixels(const std::string& path, int side) {
    OIIO::ImageBuf image(path);
    std::vector<float> pixels(size_t(side) * side * 3);
    if (!image.get_pixels(OIIO::ROI(0, side, 0, side, 0, 1, 0, 3), OIIO::TypeDesc::FLOAT,
                          pixels.data()))
        pixels.clear();
    return pixels;
}

// The scenes of the table.
enum class Subject { Room, MeshFurnace };

const char* noReference(Subject subject) {
    return subject == Subject::Room ? "cannot make the reference of cornell_box.vsa"
                                    : "cannot make the reference of mesh_furnace.vsx";
}

// The scene in a fresh engine; the mesh is built here, as a host would build it.
bool load(qm::vessa_sdk::Engine& engine, Subject subject) {
    if (subject == Subject::Room) return engine.loadScene(VESSA_SHIPPED_SCENE);
    return engine.loadScene(VESSA_FURNACE_SCENE) &&
           mesh_furnace::replaceSphereByMesh(engine.scene());
}

// The file vessa_render renders the reference from: the mesh scene is written once, beside the
// references; empty when it cannot be.
std::string referenceScene(Subject subject) {
    if (subject == Subject::Room) return VESSA_SHIPPED_SCENE;
    const std::string path = std::string(VESSA_REFERENCE_CACHE) + "/mesh_furnace.vsx";
    qm::vessa_sdk::Engine engine;
    return load(engine, subject) && mesh_furnace::writeWhole(engine.scene(), path) ? path : "";
}

// The scene's reference at `side` x `side` from the cache the tests keep, made first when it is
// not there; empty when it cannot be made (the cache's message has been printed).
std::vector<float> makeReference(Subject subject, int side) {
    const std::string scene = referenceScene(subject);
    if (scene.empty()) return std::vector<float>();
    std::string command = "/usr/bin/python3";
    for (const std::string& argument :
         {std::string(VESSA_REFERENCES_SCRIPT), std::string(VESSA_RENDER_PROGRAM),
          std::string(VESSA_ENGINE_LIBRARY), scene, std::string(VESSA_REFERENCE_CACHE),
          std::to_string(side) + "x" + std::to_string(side), std::to_string(kReferenceSpp),
          std::to_string(kReferenceSeed)})
        command += " '" + argument + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return std::vector<float>();
    char path[4096] = {};
    const bool read = std::fgets(path, sizeof path, pipe) != nullptr;
    if (pclose(pipe) != 0 || !read) return std::vector<float>();
    std::string file(path);
    while (!file.empty() && (file.back() == '\n' || file.back() == '\r')) file.pop_back();
    return readPixels(file, side);
}

const std::vector<float>& reference(Subject subject, int side) {
    static std::map<std::pair<Subject, int>, std::vector<float>> made;
    const std::pair<Subject, int> key{subject, side};
    if (!made.count(key)) made[key] = makeReference(subject, side);
    return made[key];
}

double meanSquaredError(const std::vector<float>& image, const std::vector<float>& ref) {
    double sum = 0;
    for (size_t i = 0; i < image.size(); ++i) {
        const double d = double(image[i]) - double(ref[i]);
        sum += d * d;
    }
    return sum / double(image.size());
}

// A scene's, size's and thread count's renders so far: samples per pixel to (seconds, error).
using Series = std::tuple<Subject, int64_t, int64_t>;  // scene, side, threads
std::map<Series, std::map<int64_t, std::pair<double, double>>> g_points;

// The time at which this thread count's renders reach `target`, along the straight line through
// the (log time, log error) of the two renders around it; 0 when none is around it.
double timeToError(const std::map<int64_t, std::pair<double, double>>& points, double target) {
    for (auto low = points.begin(), high = std::next(low); high != points.end(); ++low, ++high) {
        const auto [t0, e0] = low->second;
        const auto [t1, e1] = high->second;
        if (!(e0 >= target && target >= e1) || e0 == e1) continue;
        const double s = std::log(target / e0) / std::log(e1 / e0);
        return std::exp(std::log(t0) + s * (std::log(t1) - std::log(t0)));
    }
    return 0;
}

// One render of the subject at `side` x `side`: its linear pixels read back from the EXR it
// wrote and its wall time, or the reason it failed.
struct Render {
    std::vector<float> pixels;
    double seconds = 0;
    const char* failure = nullptr;
};

Render renderOnce(Subject subject, int64_t spp, int64_t threads, int side, bool denoise) {
    Render render;
    const auto fail = [&render](const char* reason) {
        render.failure = reason;
        return render;
    };
    // A file of its own each time: the image library may hand back a file it read before.
    static int written = 0;
    const std::string exr = (std::filesystem::temp_directory_path() /
                             ("vessa_time_to_error_" + std::to_string(++written) + ".exr"))
                                .string();
    qm::vessa_sdk::Engine engine;
    if (!load(engine, subject)) return fail("load");
    qm::vessa_sdk::Scene scene = engine.scene();
    qm::vessa_sdk::Node beauty = scene.beautyPass();
    beauty.createInput("samplesLimit", qm::vessa_sdk::AttrType_Real).setReal(double(spp) / 1000);
    beauty.input("targetNoise").setInt(0);
    if (denoise) beauty.input("denoiseImage").setString("atEnd");
    scene.camera().input("resolution") = qm::math::Vec2(side, side);
    scene.settings(false).input("threads").setInt(threads);
    const Clock::time_point start = Clock::now();
    if (!engine.start()) return fail("start");
    while (!engine.stopped()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    render.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (engine.failed() || !engine.writeImage(beauty.name(), exr.c_str(), 32, "linear"))
        return fail("render");
    render.pixels = readPixels(exr, side);
    std::filesystem::remove(exr);
    if (render.pixels.size() != size_t(side) * side * 3) render.failure = "read back";
    return render;
}

// Arguments: samples per pixel, threads (0 for every processor), the image's side.
void BM_TimeToError(benchmark::State& state, Subject subject) {
    const int64_t spp = state.range(0), threads = state.range(1);
    const int side = int(state.range(2));
    const std::vector<float>& ref = reference(subject, side);
    if (ref.empty()) return state.SkipWithError(noReference(subject));
    double seconds = 0, error = 0;
    for (auto _ : state) {
        const Render render = renderOnce(subject, spp, threads, side, false);
        if (render.failure) return state.SkipWithError(render.failure);
        state.SetIterationTime(render.seconds);
        seconds += render.seconds;
        error += meanSquaredError(render.pixels, ref);
    }
    const double iterations = double(state.iterations());
    seconds /= iterations;
    error /= iterations;
    // The denoiser on the 16-spp render of every processor: how many decibels of peak signal
    // to noise it adds against the reference (one more render, outside the timed ones).
    if (spp == 16 && threads == 0) {
        const Render denoised = renderOnce(subject, spp, threads, side, true);
        if (denoised.failure) return state.SkipWithError(denoised.failure);
        const double denoisedError = meanSquaredError(denoised.pixels, ref);
        state.counters["denoised_mse"] = denoisedError;
        state.counters["denoiser_gain_db"] = 10 * std::log10(error / denoisedError);
    }
    const double samples = double(spp) * side * side;
    state.counters["seconds"] = seconds;
    state.counters["samples_per_s"] = samples / seconds;
    state.counters["us_per_sample"] = 1e6 * seconds / samples;
    state.counters["mse"] = error;
    auto& points = g_points[{subject, side, threads}];
    points[spp] = {seconds, error};
    // Every thread count is held to the error of the scene's 64-spp render on every processor.
    const auto& everyProcessor = g_points[{subject, side, 0}];
    if (spp >= 64 && everyProcessor.count(64))
        state.counters["s_to_64spp_mse"] = timeToError(points, everyProcessor.at(64).second);
}
// Every processor, then the one-thread twin, at each size.
void table(benchmark::internal::Benchmark* benchmark) {
    benchmark->ArgNames({"spp", "threads", "side"})
        ->ArgsProduct({{16, 64, 256}, {0, 1}, {64, 512}})
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
}
BENCHMARK_CAPTURE(BM_TimeToError, room, Subject::Room)->Apply(table);
BENCHMARK_CAPTURE(BM_TimeToError, mesh_furnace, Subject::MeshFurnace)->Apply(table);

}  // namespace
}  // namespace time_to_error_bench
