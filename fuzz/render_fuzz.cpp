// Arbitrary bytes as a scene file, loaded into an engine and rendered by the library's own render
// world and main solver at 16 x 16 pixels, one sample per pixel and one render thread, then
// asked the viewport's questions. Any crash, hang or sanitizer report is a bug; so is a pixel
// that is not a finite number, and an engine still alive once its last handle has gone.
#include <stdlib.h>

#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "fuzz/fuzz_support.h"
#include "fuzz/fuzz_target.h"
#include "sdk/api/vessa.h"

namespace render_fuzz {

namespace {

using namespace qm::vessa_sdk;

// Every image the render publishes has finite float pixels.
struct FinitePixels : EngineObserver {
    void onImage(qm::String, Image image) override {
        if (!image.isValid()) return;
        const qm::math::RgbT<float>* pixels = image.rgbf();
        for (uint64_t i = 0, n = image.width() * image.height(); i < n; ++i)
            vessa_fuzz::check(std::isfinite(pixels[i].r) && std::isfinite(pixels[i].g) &&
                              std::isfinite(pixels[i].b));
    }
};

const std::string& inputPath() {
    static const std::string* path = new std::string(vessa_fuzz::workFolder() + "/input.vsa");
    return *path;
}

// The smallest render the scene can ask for, whatever it holds.
void shrinkRender(Scene scene) {
    if (Node camera = scene.camera()) camera.input("resolution").setVec2(qm::math::Vec2(16, 16));
    if (Node settings = scene.settings(false)) settings.input("threads").setInt(1);
    if (Node beauty = scene.beautyPass()) {
        Input samples = beauty.hasInput("samplesLimit")
                            ? beauty.input("samplesLimit")
                            : beauty.createInput("samplesLimit", AttrType_Real);
        samples.setReal(0.001);
        beauty.input("timeLimit").setReal(0.0);
        beauty.input("targetNoise").setInt(0);
        beauty.input("saveImage").setInt(-1);
    }
}

// The picks at the corners and the centre, and the box of every instance of a geometry node.
void askTheViewport(Engine& engine, Scene scene) {
    const int points[][2] = {{0, 0}, {15, 0}, {0, 15}, {15, 15}, {8, 8}};
    for (const auto& point : points) {
        Node instance, material;
        qm::String name;
        engine.pickInstanceAndMaterial(instance, material, name, point[0], point[1]);
        engine.pickCameraDistance(point[0], point[1]);
        qm::math::Vec3f origin, direction;
        engine.generateRay(origin, direction, point[0], point[1]);
    }
    qm::ds::UInt64Vector keys;
    const Node world = scene.world(false);
    for (const Node& node : scene.nodes())
        if (world && node.isTypeOf("geometry")) keys.push_back(world.firstPathTo(node).hash());
    for (uint64_t key : keys) {
        qm::ds::UInt64Vector one;
        one.push_back(key);
        qm::math::Vec3f min, max;
        engine.instancesBoundingBoxes(min, max, one);
    }
    qm::math::Vec3f min, max;
    engine.instancesBoundingBoxes(min, max, qm::ds::UInt64Vector());
}

}  // namespace

int initialize(int*, char***) {
    vessa_fuzz::quietLog();
    // Node definitions of the user's own folder would make the run depend on the machine.
    ::setenv("VESSA_USER_DIR", vessa_fuzz::workFolder().c_str(), 1);
    ::setenv("VESSA_NODES_DIR", vessa_fuzz::workFolder().c_str(), 1);
    return 0;
}

int run(const uint8_t* data, size_t size) {
    vessa_fuzz::writeInput(inputPath(), data, size);
    FinitePixels pixels;
    {
        Engine engine;
        engine.subscribe(&pixels);
        if (engine.loadScene(inputPath().c_str())) {
            shrinkRender(engine.scene());
            if (engine.start()) {
                // One sample per pixel of 256 pixels ends at once; a stop ends what does not.
                const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
                while (!engine.stopped() && std::chrono::steady_clock::now() < until)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            engine.stop(true, false);
            askTheViewport(engine, engine.scene());
        }
        engine.unsubscribe(&pixels);
    }
    vessa_fuzz::check(Engine::instanceCount() == 0);
    return 0;
}

}  // namespace render_fuzz

VESSA_FUZZ_TARGET(render_fuzz, render_fuzz::initialize, render_fuzz::run);
