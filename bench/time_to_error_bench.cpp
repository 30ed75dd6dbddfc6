// The shipped room rendered at 16, 64 and 256 samples per pixel on every processor and on one
// thread (the twin), each reporting its wall time, samples per second and mean squared error
// against the room's long reference, and each thread count the time it needs to reach the error
// of the 64-spp render on every processor. The time is the render's alone, from the start to the
// stop, as vessa_render's end line reports it; the error is over every pixel and channel of the
// linear EXR. These are the figures another renderer's are set beside (scenes/README.md). The
// figures to reach: every processor gives at least 0.7 x their count x the one-thread rate, and the
// time per sample stays within 10 % between 16 and 256 spp.
#include <OpenImageIO/imagebuf.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "sdk/api/engine.h"
#include "sdk/api/input_handle.h"
#include "sdk/api/scene_handle.h"

namespace time_to_error_bench {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kSide = 64;
constexpr int kReferenceSpp = 1024;
constexpr int kReferenceSeed = 1000;

// The linear pixels of an EXR, empty when it cannot be read.
std::vector<float> readPixels(const std::string& path) {
    OIIO::ImageBuf image(path);
    std::vector<float> pixels(size_t(kSide) * kSide * 3);
    if (!image.get_pixels(OIIO::ROI(0, kSide, 0, kSide, 0, 1, 0, 3), OIIO::TypeDesc::FLOAT,
                          pixels.data()))
        pixels.clear();
    return pixels;
}

// The room's reference from the cache the tests keep, made first when it is not there; empty
// when it cannot be made (the cache's message has been printed).
const std::vector<float>& reference() {
    static const std::vector<float> pixels = [] {
        std::string command = "/usr/bin/python3";
        for (const std::string& argument :
             {std::string(VESSA_REFERENCES_SCRIPT), std::string(VESSA_RENDER_PROGRAM),
              std::string(VESSA_ENGINE_LIBRARY), std::string(VESSA_SHIPPED_SCENE),
              std::string(VESSA_REFERENCE_CACHE),
              std::to_string(kSide) + "x" + std::to_string(kSide), std::to_string(kReferenceSpp),
              std::to_string(kReferenceSeed)})
            command += " '" + argument + "'";
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe) return std::vector<float>();
        char path[4096] = {};
        const bool read = std::fgets(path, sizeof path, pipe) != nullptr;
        if (pclose(pipe) != 0 || !read) return std::vector<float>();
        std::string file(path);
        while (!file.empty() && (file.back() == '\n' || file.back() == '\r')) file.pop_back();
        return readPixels(file);
    }();
    return pixels;
}

double meanSquaredError(const std::vector<float>& image, const std::vector<float>& ref) {
    double sum = 0;
    for (size_t i = 0; i < image.size(); ++i) {
        const double d = double(image[i]) - double(ref[i]);
        sum += d * d;
    }
    return sum / double(image.size());
}

// A thread count's renders so far: samples per pixel to (seconds, error).
std::map<int64_t, std::map<int64_t, std::pair<double, double>>> g_points;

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

// Arguments: samples per pixel, threads (0 for every processor).
void BM_ShippedRoomTimeToError(benchmark::State& state) {
    const int64_t spp = state.range(0), threads = state.range(1);
    const std::vector<float>& ref = reference();
    if (ref.empty()) return state.SkipWithError("cannot make the reference of cornell_box.vsa");
    double seconds = 0, error = 0;
    for (auto _ : state) {
        // A file of its own each time: the image library may hand back a file it read before.
        static int written = 0;
        const std::string exr = (std::filesystem::temp_directory_path() /
                                 ("vessa_time_to_error_" + std::to_string(++written) + ".exr"))
                                    .string();
        qm::vessa_sdk::Engine engine;
        if (!engine.loadScene(VESSA_SHIPPED_SCENE)) return state.SkipWithError("load");
        qm::vessa_sdk::Scene scene = engine.scene();
        qm::vessa_sdk::Node beauty = scene.beautyPass();
        beauty.createInput("samplesLimit", qm::vessa_sdk::AttrType_Real)
            .setReal(double(spp) / 1000);
        beauty.input("targetNoise").setInt(0);
        scene.camera().input("resolution") = qm::math::Vec2(kSide, kSide);
        scene.settings(false).input("threads").setInt(threads);
        const Clock::time_point start = Clock::now();
        if (!engine.start()) return state.SkipWithError("start");
        while (!engine.stopped()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const double wall = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(wall);
        if (engine.failed() || !engine.writeImage(beauty.name(), exr.c_str(), 32, "linear"))
            return state.SkipWithError("render");
        const std::vector<float> image = readPixels(exr);
        std::filesystem::remove(exr);
        if (image.size() != ref.size()) return state.SkipWithError("read back");
        seconds += wall;
        error += meanSquaredError(image, ref);
    }
    const double iterations = double(state.iterations());
    seconds /= iterations;
    error /= iterations;
    const double samples = double(spp) * kSide * kSide;
    state.counters["seconds"] = seconds;
    state.counters["samples_per_s"] = samples / seconds;
    state.counters["us_per_sample"] = 1e6 * seconds / samples;
    state.counters["mse"] = error;
    auto& points = g_points[threads];
    points[spp] = {seconds, error};
    // Every thread count is held to the error of the 64-spp render on every processor.
    const auto& everyProcessor = g_points[0];
    if (spp >= 64 && everyProcessor.count(64))
        state.counters["s_to_64spp_mse"] = timeToError(points, everyProcessor.at(64).second);
}
// Every processor, then the one-thread twin.
BENCHMARK(BM_ShippedRoomTimeToError)
    ->ArgNames({"spp", "threads"})
    ->ArgsProduct({{16, 64, 256}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace time_to_error_bench
