// Renders of the main path tracer from a host's scene, without the engine around it: the scene
// is built through the public SDK, the engine's own render world is made from it, and the main
// solver's adapter renders one beauty pass at a fixed sample target and thread count. Hands back
// the linear image (CIE XYZ per pixel, the mean of its samples), written as EXR when asked. For
// tests and benchmarks of what the path stages make of whole scenes.
#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <functional>

#include "core/engine/engine_render_world.h"
#include "core/solver/solver_makers.h"
#include "core/solver/solver_old.h"
#include "core/solvers/korvel/korvel_cpu_dummy.h"
#include "core/world/render_scene.h"
#include "corelib/log.h"
#include "sdk/api/input_handle.h"
#include "sdk/api/node_handle.h"
#include "sdk/api/scene_handle.h"
#include "sdk/colour/image_io.h"

namespace qm::vessa::testing {

// A host's scene for a render: the core definitions, a settings node with a camera at
// `cameraAt` looking along +z, a square film of `size` pixels and a beauty pass.
struct KorvelScene {
    vessa_sdk::Scene host;
    vessa_sdk::Node settings, world, camera, beauty;

    explicit KorvelScene(uint32 size, const math::Vec3d& cameraAt = {0, 0, -5}) {
        if (!host.loadDefs(String())) return;
        settings = host.settings(true);
        world = host.world(true);
        const vessa_sdk::Node cameraXform = xform("cameraXform", cameraAt);
        camera = under(cameraXform, "camera", "camera");
        camera.input("lens") = host.createNode("thinLens", "lens");
        const vessa_sdk::Node sensor = host.createNode("sensor", "sensor");
        sensor.input("size") = math::Vec2d(24, 24);
        camera.input("sensor") = sensor;
        camera.input("resolution") = math::Vec2d(size, size);
        settings.input("camera") = camera;
        beauty = host.createNode("beautyPass", "beauty");
        beauty.input("saveImage") = -1;
        settings.input("beautyPass") = beauty;
    }

    vessa_sdk::Node under(const vessa_sdk::Node& parent, const char* type, const char* name) {
        vessa_sdk::Node made = host.createNode(type, name);
        made.parentTo(parent);
        return made;
    }
    vessa_sdk::Node xform(const char* name, const math::Vec3d& at,
                          const vessa_sdk::Node& material = {}) {
        return xform(name, math::Mat4d::translation(at.x, at.y, at.z), material);
    }
    vessa_sdk::Node xform(const char* name, const math::Mat4d& matrix,
                          const vessa_sdk::Node& material) {
        const vessa_sdk::Node made = under(world, "xform", name);
        vessa_sdk::Input steps = made.input("steps");
        if (steps.inputCount() == 0) steps.appendElement();
        steps.input(uint64(0)).input("xform").setMat4(matrix);
        if (material) made.input("material") = material;
        return made;
    }
    // A box of sides `size` about `centre` made of `material`.
    vessa_sdk::Node box(const char* name, const math::Vec3d& centre, const math::Vec3d& size,
                        const vessa_sdk::Node& material) {
        const vessa_sdk::Node shape =
            under(xform(name, centre, material), "box", (std::string(name) + "Shape").c_str());
        shape.input("sizeX") = size.x;
        shape.input("sizeY") = size.y;
        shape.input("sizeZ") = size.z;
        return shape;
    }
    // A sphere of `radius` about `centre` made of `material`.
    vessa_sdk::Node sphere(const char* name, const math::Vec3d& centre, double radius,
                           const vessa_sdk::Node& material) {
        const vessa_sdk::Node shape =
            under(xform(name, centre, material), "sphere", (std::string(name) + "Shape").c_str());
        shape.input("radius") = radius;
        return shape;
    }
    vessa_sdk::Node lambert(const char* name, double reflectance) {
        const vessa_sdk::Node made = host.createNode("lambert", name);
        made.input("reflectance") = math::Rgba(reflectance, reflectance, reflectance, 1);
        return made;
    }
    // A dome of one colour all round, of `luminance`.
    vessa_sdk::Node uniformDome(double luminance) {
        const vessa_sdk::Node dome = host.createNode("colorDome", "dome");
        dome.input("horizon") = math::Rgba(1, 1, 1, 1);
        dome.input("zenith") = math::Rgba(1, 1, 1, 1);
        dome.input("luminance") = luminance;
        settings.input("environment") = dome;
        return dome;
    }
    // The five bounce limits at once (-1 for none).
    void bounceLimits(int64 limit) {
        for (const char* input : {"bouncesDiffuse", "bouncesGlossy", "bouncesRefraction",
                                  "bouncesScattering", "bouncesVolumetric"})
            beauty.input(input) = limit;
    }
};

// The furnace: a Lambert ball of radius 1 five units in front of the camera under a dome of one
// colour and luminance 1.
inline KorvelScene lambertBallUnderDome(double reflectance, uint32 size = 32) {
    KorvelScene scene(size);
    scene.uniformDome(1.0);
    scene.sphere("ball", {0, 0, 0}, 1, scene.lambert("white", reflectance));
    return scene;
}

// What a render made: the mean XYZ and the sample count of every pixel.
struct KorvelImage {
    uint32 width = 0, height = 0;
    std::vector<math::Vec3f> xyz;
    std::vector<uint32> samples;
    bool failed = true;
    std::string log;
    // The first shadow pass's value per pixel; empty without one.
    std::vector<math::Vec3f> shadow;
    // The solver's counters at the end.
    uint64 rays = 0, hits = 0, misses = 0, primaries = 0, cameraSamples = 0;
    uint32 threads = 0;  // the render threads it ran on

    const math::Vec3f& at(uint32 x, uint32 y) const { return xyz[uint64(y) * width + x]; }
};

struct KorvelRenderOptions {
    uint32 samples = 16;  // per pixel
    uint32 threads = 1;
    std::string exrPath;  // written when not empty
    // Runs on the test's thread once the render has started, while it renders.
    std::function<void(SolverOld&)> during;
};

// What the log says while the scope lives, from any thread.
class KorvelLogRecord {
public:
    KorvelLogRecord() { subscribeLog(this, &KorvelLogRecord::take); }
    ~KorvelLogRecord() { unsubscribeLog(this); }
    KorvelLogRecord(const KorvelLogRecord&) = delete;
    KorvelLogRecord& operator=(const KorvelLogRecord&) = delete;
    std::string text() {
        const std::lock_guard lock(m_mutex);
        return m_text;
    }

private:
    static void take(void* ctx, LogType, const char* text) {
        auto* record = static_cast<KorvelLogRecord*>(ctx);
        const std::lock_guard lock(record->m_mutex);
        record->m_text.append(text).append("\n");
    }
    std::mutex m_mutex;
    std::string m_text;
};

// Writes the image's XYZ as a three-channel float EXR; false when the image module is missing or
// the write fails.
inline bool writeLinearExr(const KorvelImage& image, const std::string& path) {
    vessa_sdk::impl::ImageIo* io = vessa_sdk::impl::imageIo();
    if (!io) return false;
    std::vector<math::Vec3f> pixels = image.xyz;
    const vessa_sdk::impl::PixelView view{pixels.data(), int(image.width), int(image.height), 3,
                                          vessa_sdk::impl::PixelType::Float};
    std::string error;
    return io->writeImage(path.c_str(), view, error);
}

// The render world of a copy of the host's scene, built with its space partition started, as a
// render finds it.
struct KorvelWorld {
    RenderScene context;
    vessa_sdk::Scene copy{nullptr};

    bool build(KorvelScene& scene) {
        if (!context.setSdkScene(scene.host)) return false;
        copy = context.sdkScene();
        if (!context.prepare(1, true)) return false;
        bool partitionNeeded = false;
        if (!context.build(UpdateFlags({UpdateFlag::Geometry}), partitionNeeded)) return false;
        if (SpacePartition* partition = context.spacePartition()) partition->build(context);
        return true;
    }
    Scene* engineScene() { return engineSceneOf(&context); }
};

// Renders the host's scene to the sample target: its render world built, the main solver's
// adapter run to its end.
inline KorvelImage renderKorvel(KorvelScene& scene, const KorvelRenderOptions& options) {
    KorvelImage image;
    KorvelLogRecord log;
    [&] {
        if (!scene.beauty.hasInput("samplesLimit"))
            scene.beauty.createInput("samplesLimit", vessa_sdk::AttrType_Real);
        scene.beauty.input("samplesLimit") = double(options.samples) * 0.001;
        // The engine reads the render's thread count from the settings when it starts.
        scene.settings.input("threads") = int64(options.threads);
        KorvelWorld world;
        if (!world.build(scene)) return;
        vessa_sdk::Scene copy = world.copy;
        RenderScene& context = world.context;
        std::unique_ptr<SolverOld> adapter =
            makeSolver(SolverKind::Korvel, false, copy.settings(false), copy.beautyPass());
        if (!adapter) return;
        adapter->markRunning();
        adapter->run(&context, 0);
        if (options.during) options.during(*adapter);
        if (!adapter->ended.waitFor(true, std::chrono::milliseconds(120000))) {
            adapter->abortRequest();
            adapter->ended.waitFor(true, std::chrono::milliseconds(60000));
        }
        if (adapter->thread.joinable()) adapter->thread.join();
        const korvel::cpu::Solver& solver =
            *static_cast<korvel::cpu::KorvelCpuDummy&>(*adapter).solver;
        image.failed = adapter->failed;
        image.threads = solver.renderThreads.workerCount();
        const korvel::cpu::KorvelStatistics& counted = solver.statistics;
        image.rays = counted.rays.load();
        image.hits = counted.hits.load();
        image.misses = counted.misses.load();
        image.primaries = counted.primaries.load();
        image.cameraSamples = counted.samples.load();
        image.width = solver.xyz.width;
        image.height = solver.xyz.height;
        const uint64 pixels = uint64(image.width) * image.height;
        image.xyz.resize(pixels);
        image.samples.resize(pixels);
        for (uint64 i = 0; i < pixels; ++i) {
            const uint32 n = i < solver.sampleImage.sampleCounts.count
                                 ? solver.sampleImage.sampleCounts.data[i]
                                 : 0;
            image.samples[i] = n;
            image.xyz[i] = n ? solver.xyz.data[i] * (1.0f / float(n)) : math::Vec3f(0, 0, 0);
        }
        if (!solver.passes.shadow.empty()) {
            const korvel::cpu::Passes::Pass& pass = *solver.passes.shadow[0];
            for (uint64 i = 0; i < pixels; ++i)
                image.shadow.push_back(
                    pass.value(uint32(i % image.width), uint32(i / image.width), image.samples[i]));
        }
    }();
    image.log = log.text();
    if (!options.exrPath.empty() && !image.failed) writeLinearExr(image, options.exrPath);
    return image;
}

}  // namespace qm::vessa::testing
