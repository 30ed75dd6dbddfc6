// vessa_render: renders a scene file from the command line and writes a PNG and an EXR of it.
// It is a host like any other: it sees the library through its public headers alone.
#include <sched.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "apps/vessa_render/progress_bar.h"
#include "apps/vessa_render/render_observer.h"
#include "apps/vessa_render/render_options.h"
#include "sdk/api/vessa.h"

namespace {

using namespace vessa_render;
using qm::vessa_sdk::Engine;
using qm::vessa_sdk::Input;
using qm::vessa_sdk::Node;
using Clock = std::chrono::steady_clock;

constexpr int kFailed = 1;
constexpr int kUsage = 2;

// Below this many seconds the main solver reads a time limit as none at all.
constexpr double kShortestTime = 0.011;

volatile std::sig_atomic_t interrupted = 0;

void onInterrupt(int) {
    interrupted = 1;
}

// The input `name` of `node`, made as a Real when the node type has none (the main solver
// reads its sample limit from an input the pass type does not declare).
Input realInput(Node node, const char* name) {
    return node.hasInput(name) ? node.input(name)
                               : node.createInput(name, qm::vessa_sdk::AttrType_Real);
}

// Writes the command's targets into the inputs the main solver reads. False, with `error`,
// when the scene has no beauty pass or camera to write them into.
bool applyOptions(qm::vessa_sdk::Scene scene, const RenderOptions& options, std::string& error) {
    Node beauty = scene.beautyPass();
    Node settings = scene.settings(false);
    if (!beauty || !settings) {
        error = "the scene has no beauty pass to render";
        return false;
    }
    const bool target = options.samplesPerPixel || options.seconds || options.noisePercent;
    if (target) {
        // One target alone ends the render: the others are cleared.
        realInput(beauty, "samplesLimit")
            .setReal(options.samplesPerPixel ? *options.samplesPerPixel / 1000.0 : 0.0);
        beauty.input("timeLimit")
            .setReal(options.seconds ? std::max(*options.seconds, kShortestTime) / 60 : 0.0);
        beauty.input("targetNoise")
            .setInt(options.noisePercent ? noiseLevelOf(*options.noisePercent) : 0);
    }
    if (options.threads) settings.input("threads").setInt(*options.threads);
    if (options.denoise) beauty.input("denoiseImage").setString("atEnd");
    if (options.resolution) {
        Node camera = scene.camera();
        if (!camera) {
            error = "the scene has no camera to set the resolution of";
            return false;
        }
        camera.input("resolution")
            .setVec2(qm::math::Vec2(options.resolution->first, options.resolution->second));
    }
    return true;
}

uint32_t processorCount() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof(set), &set) == 0) return uint32_t(CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

// What the progress estimate needs while the solver reports only its speed.
struct Target {
    Clock::time_point start;
    double seconds = 0;  // a time target, else 0
    double samples = 0;  // a sample target over the whole image, else 0
};

double estimateOf(const void* context, double samplesPerSecond) {
    const auto& target = *static_cast<const Target*>(context);
    const double elapsed = std::chrono::duration<double>(Clock::now() - target.start).count();
    if (target.seconds > 0) return elapsed / target.seconds;
    if (target.samples > 0) return samplesPerSecond * elapsed / target.samples;
    return 0;
}

// Three significant digits.
std::string shortNumber(double value) {
    char text[32];
    std::snprintf(text, sizeof(text), "%.3g", value);
    return text;
}

int fail(const std::string& text) {
    std::fprintf(stderr, "vessa_render: %s\n", text.c_str());
    return kFailed;
}

// The engine's own words when it has any, else `fallback`.
int failWithErrors(const RenderObserver& observer, const char* fallback) {
    const std::vector<std::string> errors = observer.errors();
    if (errors.empty()) return fail(fallback);
    for (const std::string& error : errors)
        std::fprintf(stderr, "vessa_render: %s\n", error.c_str());
    return kFailed;
}

int render(const RenderOptions& options) {
    // Read once by the library, at its first render: set before the engine exists.
    if (options.seed) ::setenv("VESSA_SEED", std::to_string(*options.seed).c_str(), 1);
    ProgressBar bar(stderr, isatty(STDERR_FILENO) != 0);
    RenderObserver observer(bar);
    Engine engine;
    engine.subscribe(&observer);
    std::signal(SIGINT, onInterrupt);
    std::signal(SIGTERM, onInterrupt);

    if (!engine.loadScene(qm::String(options.scene.c_str())))
        return failWithErrors(observer, "cannot load the scene");
    qm::vessa_sdk::Scene scene = engine.scene();
    std::string error;
    if (!applyOptions(scene, options, error)) return fail(error);
    const Node beauty = scene.beautyPass();
    const qm::math::Vec2u resolution =
        qm::vessa_sdk::Scene::resolution(scene.camera(), false, true);
    const int64_t threadSetting = scene.settings(false).input("threads").asInt(false);
    const uint32_t threads = threadSetting > 0 ? uint32_t(threadSetting) : processorCount();
    const double pixels = double(resolution.x) * double(resolution.y);

    Target target;
    target.start = Clock::now();
    if (options.seconds) target.seconds = std::max(*options.seconds, kShortestTime);
    if (options.samplesPerPixel) target.samples = double(*options.samplesPerPixel) * pixels;
    observer.follow(beauty.name().buf(), &estimateOf, &target);

    if (!engine.start()) return failWithErrors(observer, "cannot start the render");
    for (bool aborted = false; !engine.stopped();) {
        if (interrupted && !aborted) aborted = engine.abort(false);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const double wall = std::chrono::duration<double>(Clock::now() - target.start).count();
    engine.unsubscribe(&observer);
    if (interrupted) return fail("the render was interrupted; no image was written");
    if (engine.failed() || !observer.errors().empty())
        return failWithErrors(observer, "the render failed");
    bar.finish();

    // Beside a relative PATH the image writer would find no folder to write into.
    const std::filesystem::path out = std::filesystem::absolute(options.out);
    const std::string png = out.string() + ".png", exr = out.string() + ".exr";
    const qm::String pass = beauty.name();
    if (!engine.writeImage(pass, qm::String(png.c_str()), 8, qm::String("sRGB")))
        return fail("cannot write " + png);
    if (!engine.writeImage(pass, qm::String(exr.c_str()), 32, qm::String("linear")))
        return fail("cannot write " + exr);

    // A sample target is where the solver stops; other renders show what the speed it reported
    // gave, when it reported one.
    const double speed = observer.samplesPerSecond();
    std::string perPixel = "?", perSecond = "?";
    if (options.samplesPerPixel) {
        perPixel = std::to_string(*options.samplesPerPixel);
        perSecond = shortNumber(double(*options.samplesPerPixel) * pixels / std::max(wall, 1e-9));
    } else if (speed > 0) {
        perPixel = "about " + shortNumber(speed * wall / std::max(pixels, 1.0));
        perSecond = shortNumber(speed);
    }
    std::printf("%ux%u, %s spp, %.2f s, %s samples/s, %u threads\n", resolution.x, resolution.y,
                perPixel.c_str(), wall, perSecond.c_str(), threads);
    std::printf("Wrote %s and %s\n", png.c_str(), exr.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string error;
    const std::optional<RenderOptions> options = parseRenderOptions(argc, argv, error);
    if (!options) {
        std::fprintf(stderr, "vessa_render: %s\n%s", error.c_str(), usageText());
        return kUsage;
    }
    if (options->help) {
        std::fputs(usageText(), stdout);
        return 0;
    }
    return render(*options);
}
