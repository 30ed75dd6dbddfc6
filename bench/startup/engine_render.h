// A host's plainest render of a scene file through the public engine: load it, make a sample
// count per pixel its only target, render to the end and write the beauty pass as an 8-bit sRGB
// PNG and a float linear EXR, as the command-line host does. Shared by the render benchmark and
// the program it spawns, so that both run the same steps.
#pragma once

#include <chrono>
#include <string>
#include <thread>

#include "sdk/api/vessa.h"

namespace bench_support {

// False when any step fails.
inline bool renderThroughEngine(const char* scenePath, double samplesPerPixel,
                                const std::string& outputBase) {
    qm::vessa_sdk::Engine engine;
    if (!engine.loadScene(scenePath)) return false;
    qm::vessa_sdk::Node beauty = engine.scene().beautyPass();
    if (!beauty) return false;
    // The command-line host's inputs: the sample target, no time limit and no noise target.
    qm::vessa_sdk::Input samples =
        beauty.hasInput("samplesLimit")
            ? beauty.input("samplesLimit")
            : beauty.createInput("samplesLimit", qm::vessa_sdk::AttrType_Real);
    samples.setReal(samplesPerPixel / 1000);
    beauty.input("timeLimit").setReal(0);
    beauty.input("targetNoise").setInt(0);
    if (!engine.start()) return false;
    while (!engine.stopped()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return !engine.failed() &&
           engine.writeImage(beauty.name(), (outputBase + ".png").c_str(), 8, "sRGB") &&
           engine.writeImage(beauty.name(), (outputBase + ".exr").c_str(), 32, "linear");
}

}  // namespace bench_support
