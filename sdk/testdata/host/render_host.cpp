// A host that renders a scene through the installed SDK alone and writes what a compositing host
// asks for: the beauty as float and as half EXR (8 bits asked, which an EXR cannot hold), a
// normal pass beside it, and with a crop region a second render of that region only. The seed
// comes from VESSA_SEED, as for every host.
// Usage: vessa_render_host SCENE FOLDER SPP WIDTH HEIGHT [X Y W H]
// Writes FOLDER/beauty.exr, beauty_half.exr, normal.exr and, with a region, region.exr.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include <vessa/vessa.h>

namespace {

using namespace qm::vessa_sdk;

int fail(const char* what) {
    std::printf("failed: %s\n", what);
    return 1;
}

bool renderToEnd(Engine& engine) {
    if (!engine.start()) return false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    while (!engine.stopped() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return engine.stopped() && !engine.failed();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6 && argc != 10) {
        std::printf("usage: vessa_render_host SCENE FOLDER SPP WIDTH HEIGHT [X Y W H]\n");
        return 2;
    }
    const std::string folder = argv[2];
    Engine engine;
    if (!engine.loadScene(argv[1])) return fail("the scene loaded");
    Scene scene = engine.scene();
    Node beauty = scene.beautyPass();
    Node camera = scene.camera();
    if (beauty.isNull() || camera.isNull()) return fail("the scene's pass and camera");
    // The main solver reads its sample limit, in thousands, from an input of its own.
    beauty.createInput("samplesLimit", AttrType_Real).setReal(std::atof(argv[3]) / 1000);
    beauty.input("targetNoise").setInt(0);
    camera.input("resolution") = qm::math::Vec2(std::atof(argv[4]), std::atof(argv[5]));
    Node normal = scene.createNode("normalPass", "normals");
    scene.settings(false).input("extraPasses").appendElement() = normal;

    if (!renderToEnd(engine)) return fail("the render ended without failing");
    if (!engine.writeImage(beauty.name(), (folder + "/beauty.exr").c_str(), 32, "linear"))
        return fail("the float beauty written");
    if (!engine.writeImage(beauty.name(), (folder + "/beauty_half.exr").c_str(), 8, "linear"))
        return fail("the half beauty written");
    if (!engine.writeImage(normal.name(), (folder + "/normal.exr").c_str(), 8, "linear"))
        return fail("the normal pass written");
    if (argc == 6) return 0;

    Node region = scene.createNode("region", "crop");
    region.input("offset") = qm::math::Vec2(std::atof(argv[6]), std::atof(argv[7]));
    region.input("size") = qm::math::Vec2(std::atof(argv[8]), std::atof(argv[9]));
    camera.input("region") = region;
    if (!renderToEnd(engine)) return fail("the region's render ended without failing");
    if (!engine.writeImage(beauty.name(), (folder + "/region.exr").c_str(), 32, "linear"))
        return fail("the region written");
    return 0;
}
